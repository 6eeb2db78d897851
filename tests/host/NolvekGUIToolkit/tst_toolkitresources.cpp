// The toolkit's resources at the paths the plug-in names: each image loads at the size it is
// used at and is a drawing (not a flat square), the waiting animation has several frames and
// loops, and the management page's style sheet is there.

#include <NolvekGUIToolkit/File.h>

#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QSet>
#include <QtTest>

namespace
{

// Counts the distinct pixel values. Alpha is part of each value, so one colour at two opacities
// counts as two.
int CountColours(const QImage& image)
{
    QSet<QRgb> setColours;
    // One common format makes the values comparable whether the file is stored with a palette,
    // with alpha or without.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            setColours.insert(argb.pixel(x, y));
    return setColours.size();
}

} // namespace

class tst_ToolkitResources : public QObject
{
    Q_OBJECT

private slots:
    void images_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        const QSize szIcon(16, 16);
        QTest::newRow("device type") << "AlarmHost/Images/AlarmHost/corvane-16px.png" << szIcon;
        QTest::newRow("arming mode") << "AlarmHost/Images/AlarmHost/ArmingMode.png" << szIcon;
        QTest::newRow("add") << "Icon/Images/Public/Icon/Add.png" << szIcon;
        QTest::newRow("edit") << "Icon/Images/Public/Icon/Edit.png" << szIcon;
        QTest::newRow("delete") << "Icon/Images/Public/Icon/Delete.png" << szIcon;
        QTest::newRow("status") << "Icon/Images/Public/Icon/Status.png" << szIcon;
        QTest::newRow("offline") << "Icon/Images/Public/Icon/NetworkOffline.png" << szIcon;
        QTest::newRow("online") << "Icon/Images/Public/Icon/NetworkAbnormal.png" << szIcon;
        // Its border-image slices are 34 / 5 / 16 / 5 pixels: the image must be larger than them.
        QTest::newRow("page background") << "Tree/Images/Public/Control/Tree/TreeBgExA.png" << QSize(64, 64);
    }
    void images()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        // A reader is used instead of loading a QImage directly because it can say why loading
        // failed; the failure message below prints that text.
        QImageReader reader(QStringLiteral(":/Nolvek/") + path);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), size);
        // The icons need an alpha channel to lie over a background of another colour. Only paths
        // below "Tree/" are exempt, which here is the page background.
        QVERIFY(image.hasAlphaChannel() || path.startsWith(QLatin1String("Tree/")));
        // A single filled square has one value and a plain shape on a transparent ground has two,
        // so more than four asks for real shading.
        QVERIFY2(CountColours(image) > 4, "a flat image");
    }

    void waitingAnimation()
    {
        QMovie movie(QStringLiteral(":/Nolvek/Dialog/Images/Public/Control/Dialog/Loading.gif"));
        QVERIFY(movie.isValid());
        QVERIFY(movie.frameCount() > 1);
        // QMovie answers -1 for an animation that repeats forever; a finite count would let the
        // picture freeze during a long wait.
        QCOMPARE(movie.loopCount(), -1);
        QVERIFY(movie.jumpToFrame(0));
        // This image keeps the first frame's pixels when the movie moves on, so the comparison
        // below is between two different frames.
        const QImage first = movie.currentImage();
        QVERIFY(movie.jumpToNextFrame());
        QVERIFY(movie.currentImage() != first);
        // The delay is in milliseconds and must be positive for the frames to be paced.
        QVERIFY(movie.nextFrameDelay() > 0);
        QCOMPARE(first.size(), QSize(32, 32));
    }

    void pageStyleSheet()
    {
        const QByteArray sheet =
            NolvekGUIToolkit::CFile::ReadAll(QStringLiteral(":/Nolvek/Style/DeviceManagerPage.qss"));
        // Looking for a name inside the sheet proves more than a successful read, because a
        // missing file also comes back as an array, an empty one, as the next check shows.
        QVERIFY(sheet.contains("CCorvaneDeviceMgr"));
        QVERIFY(NolvekGUIToolkit::CFile::ReadAll(QStringLiteral(":/Nolvek/no-such-file")).isEmpty());
    }
};

QTEST_MAIN(tst_ToolkitResources)
#include "tst_toolkitresources.moc"
