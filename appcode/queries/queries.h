#pragma once
// The store's query classes in one include.

#include "appcode/queries/base.h"
#include "appcode/queries/playlist.h"
#include "appcode/queries/song.h"
#include "appcode/queries/user.h"
