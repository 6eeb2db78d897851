/*
 * Defines the trace category, with debug messages disabled by default through QtInfoMsg.
 */
#include "logical/CorvaneTraceLogging.h"

Q_LOGGING_CATEGORY(lcCorvaneTrace, "corvane.trace", QtInfoMsg)
