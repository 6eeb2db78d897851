#pragma once
// The logging category of the cloud simulator ("corvane.cloudsim"). Lines name panels and
// outcomes only: app passwords, user codes and session tokens are never passed to it.
//
// Thread rules: usable from any thread, like every Qt logging category.

#include <QLoggingCategory>

namespace CloudSim
{
Q_DECLARE_LOGGING_CATEGORY(lcCloudSim)
} // namespace CloudSim
