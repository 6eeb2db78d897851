#pragma once
// Where the host keeps its files.
//
// Thread rules: may be called from any thread; it reads the environment, which the host sets up
// before starting threads.

#include <Base/BaseExport.h>

#include <string>

namespace Base
{
namespace FileUtil
{

// The host's data folder, always ending with '/' so that file names can be appended directly: the
// folder named by NOLVEK_HOME when set (and not empty), else the folder of the running executable.
BASE_EXPORT std::string GetCurExeDirUtf8();

} // namespace FileUtil
} // namespace Base
