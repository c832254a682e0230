#pragma once
// The message keys that layouts read through MainApp.trans. Keys are compared exactly, so
// "Close" and "close" are separate entries; "all_2" is a key, not a display text.

#include "kivy_translate/kvtranslate.h"

namespace translations {

// The table, built once on first use with its values in the language in force at that moment;
// only its keys drive later refreshes. Call it only after the first language switch.
const Trans::KvTable &kv_translations();

}  // namespace translations
