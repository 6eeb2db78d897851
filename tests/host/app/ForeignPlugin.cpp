// A Qt plug-in of some other kind: it loads, but its root object does not implement the host's
// plug-in interface. nolvek-host must refuse it with a reason, not crash on it.

#include <QObject>
#include <QtPlugin>

class CForeignPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.nolvek.test.ForeignPlugin")
};

#include "ForeignPlugin.moc"
