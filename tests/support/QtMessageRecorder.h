#pragma once
// QtMessageRecorder keeps the Qt warnings (and, when asked, the debug lines of one logging
// category) that a test produces, so that the test can fail on any warning Qt gave, such as a Qt
// object destroyed off its thread. Install() once in initTestCase, Uninstall() in
// cleanupTestCase; every message still reaches the handler installed before.
//
// Thread rules: messages may come from any thread; the Take functions from any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <utility>

namespace QtMessageRecorder
{

namespace detail
{
struct SState
{
    std::mutex mutex;
    QStringList warnings;
    QStringList categoryLines;
    QByteArray category;
    QtMessageHandler pPrevious = nullptr;
};

inline SState& State()
{
    static SState s_state;
    return s_state;
}

inline void Record(QtMsgType type, const QMessageLogContext& context, const QString& strMessage)
{
    SState& state = State();
    QtMessageHandler pPrevious = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // The offscreen platform of the tests lacks some window operations (raise, size hints) and
        // says so whenever a dialog uses them: that is the platform's, not the test's.
        const bool bPlatformLimit = strMessage.startsWith(QLatin1String("This plugin does not support "));
        if ((type == QtWarningMsg || type == QtCriticalMsg) && !bPlatformLimit)
            state.warnings << strMessage;
        if (type == QtDebugMsg && !state.category.isEmpty() && context.category &&
            state.category == context.category)
            state.categoryLines << strMessage;
        pPrevious = state.pPrevious;
    }
    if (pPrevious)
        pPrevious(type, context, strMessage);
}
} // namespace detail

// Records warnings, and the debug lines of category when one is named.
inline void Install(const QByteArray& category = {})
{
    detail::SState& state = detail::State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.category = category;
    }
    QtMessageHandler pPrevious = qInstallMessageHandler(&detail::Record);
    std::lock_guard<std::mutex> lock(state.mutex);
    state.pPrevious = pPrevious;
}

inline void Uninstall()
{
    detail::SState& state = detail::State();
    QtMessageHandler pPrevious = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        pPrevious = std::exchange(state.pPrevious, nullptr);
    }
    qInstallMessageHandler(pPrevious);
}

// The warnings recorded since the last call.
inline QStringList TakeWarnings()
{
    std::lock_guard<std::mutex> lock(detail::State().mutex);
    return std::exchange(detail::State().warnings, QStringList());
}

// The category's debug lines recorded since the last call.
inline QStringList TakeCategoryLines()
{
    std::lock_guard<std::mutex> lock(detail::State().mutex);
    return std::exchange(detail::State().categoryLines, QStringList());
}

} // namespace QtMessageRecorder
