#pragma once
// The plug-in's connection trace ("corvane.trace"): Qt debug lines, off unless the category is
// switched on, so that they cost nothing in normal runs. Lines name panels by their panel ID;
// app passwords and user codes never reach it. No thread rules: Qt logging categories may be used
// from any thread.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCorvaneTrace)
