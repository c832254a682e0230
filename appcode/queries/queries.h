#pragma once
// The store's query classes in one include.

#include "appcode/queries/backup.h"
#include "appcode/queries/base.h"
#include "appcode/queries/playlist.h"
#include "appcode/queries/setting.h"
#include "appcode/queries/song.h"
#include "appcode/queries/user.h"
