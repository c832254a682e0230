-- An account row as an earlier version left it: the login token in plain text.
INSERT INTO "setting" VALUES (1, 1, 0, 'EN', '1', '{}', '{"sample_name": "wood"}', '{"show_labels_on_icons": false}');
INSERT INTO "user" VALUES (1, 'anna', '0f1e2d3c4b5a11eeb1230242ac120002', '6ba7b8109dad11d180b400c04fd430c8');
