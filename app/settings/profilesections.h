#pragma once
// The three sections of the profile file.

inline constexpr char16_t kMFPInfo[] = u"MFPInfo";
inline constexpr char16_t kSettingInfo[] = u"SettingInfo";
inline constexpr char16_t kPasswordInfo[] = u"PasswordInfo";
