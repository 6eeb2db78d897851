#pragma once
// Small text helpers.
//
// Thread rules: none (no shared state).

#include <Base/BaseExport.h>

#include <string>

namespace Base
{
namespace StringUtil
{

// strSource with every occurrence of strFrom replaced by strTo, scanning left to right without
// rescanning replaced text. An empty strFrom leaves the source as it is.
BASE_EXPORT std::string StringReplace(const std::string& strSource, const std::string& strFrom,
                                      const std::string& strTo);

} // namespace StringUtil
} // namespace Base
