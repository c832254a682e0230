-- Damaged values: mappings that do not decode to mappings, songs stored without a division, and an
-- account table left empty. The program must still start and repair them.
INSERT INTO "setting" VALUES (1, 1, 0, 'DE', '1', '{"label": ', 'not json at all', '[true]');
INSERT INTO "song" VALUES (1, 'a', 0, 0, 100, 100, 4, NULL, '[2, 1, 1, 1]', '2022-01-01 00:00:00', '2022-01-01 00:00:00');
INSERT INTO "song" VALUES (2, 'b', 0, 1, 110, 110, 3, NULL, '[2, 1, 1]', '2022-01-01 00:00:00', '2022-01-01 00:00:00');
INSERT INTO "song" VALUES (3, 'c', 1, 0, 120, 120, NULL, NULL, '[]', '2022-01-01 00:00:00', '2022-01-01 00:00:00');
