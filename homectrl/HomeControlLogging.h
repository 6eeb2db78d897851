#pragma once
// The debug logging category of the cloud client ("corvane.homectrl"). Lines in it name panels by
// their ID and messages by their kind only: app passwords, user codes and session tokens never
// reach a log. No thread rules: Qt logging categories may be used from any thread.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcHomeCtrl)
