// Ids of the string resources the library loads.
#pragma once
namespace string_id {
constexpr unsigned FirstStyleFilter = 12;   // 12..18
constexpr unsigned FirstFormatFilter = 19;  // 19..22
constexpr unsigned FirstVendor = 101;       // vendor n is 100 + n, n = 1..12
constexpr unsigned VendorBase = 100;
constexpr unsigned FirstStyleName = 1051;   // 1051..1054
constexpr unsigned DiskPrompt = 2000;
constexpr unsigned SettingsKey = 4001;
constexpr unsigned FontsKey = 4105;
constexpr unsigned Type1InstallerKey = 4108;
}  // namespace string_id
