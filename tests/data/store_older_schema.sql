-- A library written by an older version: "setting" lacks sound_settings and preferences, "song"
-- lacks division and click_order, "user" lacks token. Every row must survive the upgrade.
CREATE TABLE "setting" ("id" INTEGER NOT NULL PRIMARY KEY, "first_run" INTEGER NOT NULL, "auto_sync" INTEGER NOT NULL, "lang" VARCHAR(255) NOT NULL, "version" VARCHAR(255) NOT NULL, "footswitch_settings" JSON NOT NULL);
INSERT INTO "setting" VALUES (1, 0, 0, 'PL', '1', '{"label": "FS-1", "connection": "midi", "address": "1", "midi_mapping": {"f_play": 60}}');
CREATE TABLE "song" ("id" INTEGER NOT NULL PRIMARY KEY, "name" VARCHAR(255) NOT NULL, "is_cover" INTEGER NOT NULL, "favorite" INTEGER NOT NULL, "tempo_normal" INTEGER NOT NULL, "tempo_concert" INTEGER NOT NULL, "count_to" INTEGER, "cdate" DATETIME NOT NULL, "mdate" DATETIME NOT NULL, "notes" TEXT);
CREATE UNIQUE INDEX "song_name" ON "song" ("name");
INSERT INTO "song" VALUES (7, 'Żółta łódź', 1, 0, 120, 126, 4, '2021-03-04 05:06:07.123456', '2021-03-04 05:06:07.123457', 'kept');
INSERT INTO "song" VALUES (9, 'Intro', 0, 0, 90, 92, 3, '2021-03-05 10:00:00', '2021-03-05 10:00:00', NULL);
CREATE TABLE "playlist" ("id" INTEGER NOT NULL PRIMARY KEY, "name" VARCHAR(255) NOT NULL, "description" VARCHAR(255) NOT NULL, "image" BLOB NOT NULL, "song_order" JSON NOT NULL);
CREATE UNIQUE INDEX "playlist_name" ON "playlist" ("name");
INSERT INTO "playlist" VALUES (3, 'Live', '', X'', '[7, 99, 7]');
CREATE TABLE "user" ("id" INTEGER NOT NULL PRIMARY KEY, "username" VARCHAR(255), "device_uuid" TEXT);
INSERT INTO "user" VALUES (1, NULL, '0f1e2d3c4b5a11eeb1230242ac120002');
