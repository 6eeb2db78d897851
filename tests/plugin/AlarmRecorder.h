#pragma once
// CAlarmRecorder is a host alarm callback for tests: it keeps every call with what it was given.
// The record and the buffer are read in full (372 bytes; the text and the byte after it), so that
// a shorter record or a missing zero byte shows (and is reported by the address sanitizer build).
//
//   CAlarmRecorder recorder;
//   recorder.Register();              // dal::SetCorvaneAlarmCallBack(..., &recorder)
//   ...
//   QCOMPARE(recorder.Texts(), (QList<QByteArray>{"3_1_12#Alarm_Burglary_1706782272"}));
//
// Thread rules: called on the thread that forwards alarms (the user-interface thread); read there.

#include <DeviceAccessLayer/CorvaneAlarmCallBack.h>

#include <QByteArray>
#include <QList>

#include <functional>
#include <vector>

class CAlarmRecorder
{
public:
    struct SCall
    {
        long lCommand = 0;
        QByteArray alarmer;
        QByteArray buffer;
        unsigned long uLength = 0;
        void* pUser = nullptr;
    };

    static int OnAlarm(long lCommand, void* pAlarmer, char* pBuffer, unsigned long uLength, void* pUser)
    {
        auto* pRecorder = static_cast<CAlarmRecorder*>(pUser);
        pRecorder->vecCalls.push_back(SCall{lCommand, QByteArray(static_cast<const char*>(pAlarmer), 372),
                                            QByteArray(pBuffer, static_cast<int>(uLength) + 1), uLength,
                                            pUser});
        if (pRecorder->fnOnCall)
            pRecorder->fnOnCall();
        return 1;
    }

    void Register() { dal::SetCorvaneAlarmCallBack(&CAlarmRecorder::OnAlarm, this); }

    QList<QByteArray> Texts() const
    {
        QList<QByteArray> texts;
        for (const SCall& call : vecCalls)
            texts << call.buffer.left(static_cast<int>(call.uLength));
        return texts;
    }

    std::vector<SCall> vecCalls;
    std::function<void()> fnOnCall;
};
