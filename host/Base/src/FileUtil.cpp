#include <Base/FileUtil.h>

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace Base
{
namespace FileUtil
{

namespace
{

std::string WithTrailingSlash(std::string strPath)
{
    if (strPath.empty() || strPath.back() != '/')
        strPath += '/';
    return strPath;
}

std::string ExecutableFolder()
{
    std::vector<char> buffer(4096);
    for (;;)
    {
        const ssize_t iLength = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (iLength < 0)
            return "./";
        if (static_cast<size_t>(iLength) < buffer.size())
        {
            std::string strPath(buffer.data(), static_cast<size_t>(iLength));
            const std::string::size_type iSlash = strPath.rfind('/');
            return iSlash == std::string::npos ? std::string("./") : strPath.substr(0, iSlash + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::string GetCurExeDirUtf8()
{
    // Read every time: the host (and each test) may point it elsewhere before using the folder.
    const char* szHome = std::getenv("NOLVEK_HOME");
    if (szHome && *szHome)
        return WithTrailingSlash(szHome);
    // The executable does not move while the process runs: look it up once.
    static const std::string s_strExecutableFolder = ExecutableFolder();
    return s_strExecutableFolder;
}

} // namespace FileUtil
} // namespace Base
