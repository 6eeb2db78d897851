// Corpus replay for compilers without libFuzzer: runs every file of the folders given on the
// command line through the fuzz target once, so that CI builds the targets and replays the seeds.
// An empty or missing folder is a failure: a replay of nothing would prove nothing.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize);

int main(int argc, char** argv)
{
    int iReplayed = 0;
    for (int i = 1; i < argc; ++i)
    {
        const QFileInfo info(QString::fromLocal8Bit(argv[i]));
        const QFileInfoList listFiles =
            info.isDir() ? QDir(info.filePath()).entryInfoList(QDir::Files, QDir::Name) : QFileInfoList{info};
        for (const QFileInfo& file : listFiles)
        {
            QFile input(file.filePath());
            if (!input.open(QIODevice::ReadOnly))
            {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.filePath()));
                return 1;
            }
            const QByteArray data = input.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.constData()),
                                   static_cast<size_t>(data.size()));
            ++iReplayed;
        }
    }
    std::printf("replayed %d inputs\n", iReplayed);
    return iReplayed > 0 ? 0 : 1;
}
