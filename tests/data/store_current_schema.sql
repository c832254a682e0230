-- The tables exactly as today's version creates them, without rows.
CREATE TABLE "setting" ("id" INTEGER NOT NULL PRIMARY KEY, "first_run" INTEGER NOT NULL, "auto_sync" INTEGER NOT NULL, "lang" VARCHAR(255) NOT NULL, "version" VARCHAR(255) NOT NULL, "footswitch_settings" JSON NOT NULL, "sound_settings" JSON NOT NULL, "preferences" JSON NOT NULL);
CREATE TABLE "song" ("id" INTEGER NOT NULL PRIMARY KEY, "name" VARCHAR(255) NOT NULL, "is_cover" INTEGER NOT NULL, "favorite" INTEGER NOT NULL, "tempo_normal" INTEGER NOT NULL, "tempo_concert" INTEGER NOT NULL, "count_to" INTEGER, "division" INTEGER, "click_order" JSON NOT NULL, "cdate" DATETIME NOT NULL, "mdate" DATETIME NOT NULL);
CREATE UNIQUE INDEX "song_name" ON "song" ("name");
CREATE TABLE "playlist" ("id" INTEGER NOT NULL PRIMARY KEY, "name" VARCHAR(255) NOT NULL, "description" VARCHAR(255) NOT NULL, "image" BLOB NOT NULL, "song_order" JSON NOT NULL);
CREATE UNIQUE INDEX "playlist_name" ON "playlist" ("name");
CREATE TABLE "user" ("id" INTEGER NOT NULL PRIMARY KEY, "username" VARCHAR(255), "device_uuid" TEXT, "token" TEXT);
