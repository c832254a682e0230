/*
 * Declares three QtTest classes that split the tests of a stored library between its tables and
 * file, its settings and account rows, and its songs and playlists. Qt runs the private slots of a
 * class as tests, in the order declared here. A slot whose name ends in _data is no test of its
 * own: it fills a table, and the slot with the same name without that ending then runs once for
 * each row. A new slot must therefore keep to these name pairs to get its data.
 */
#pragma once
// The store's test classes; tst_store.cpp runs them all.

#include "tests/appcode/queries/store_testing.h"

#include <QObject>

class TestSchema : public QObject
{
    Q_OBJECT
private slots:
    // Qt calls this before each test function, and again before each row of a data table.
    void init();
    void first_start_creates_private_file_with_default_rows();
    void second_start_changes_nothing();
    void older_file_gains_columns_and_keeps_rows();
    void column_without_default_stops_start_up();
    void file_that_cannot_open_is_named();
    void unwritable_library_starts_with_repairs_in_memory_data();
    void unwritable_library_starts_with_repairs_in_memory();
    void damaged_rows_are_repaired_and_program_starts();
    void missing_settings_row_is_recreated();
    void save_adds_a_missing_column_on_insert();
    void refused_saves_are_reported_data();
    void refused_saves_are_reported();
    void stored_forms_data();
    void stored_forms();
    void json_texts_match_the_earlier_program();
    void json_nesting_limit_data();
    void json_nesting_limit();
    void deeply_nested_setting_counts_as_damaged_data();
    void deeply_nested_setting_counts_as_damaged();
    void device_uuid_is_version_one_without_hardware_address();
    void first_start_on_a_full_disk_leaves_a_whole_library_or_none_data();
    void first_start_on_a_full_disk_leaves_a_whole_library_or_none();
    void save_on_a_full_disk_is_a_failed_write();
};

class TestSettingsAndAccount : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void update_settings_writes_only_declared_fields();
    void settings_keep_field_order_and_stored_key_order();
    void sound_settings_repair_data();
    void sound_settings_repair();
    void plain_token_is_read_then_sealed();
    void token_key_falls_back_to_owner_only_file();
    void login_and_logout_round_trip();
    void missing_account_row_reads_as_logged_out();

private:
    // Held by pointer so that a test can be given a new folder; by default, dropping the old one
    // deletes it with its contents.
    std::unique_ptr<QTemporaryDir> dir;
};

class TestLibrary : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void song_lists_data();
    void song_lists();
    void song_list_rows_match_full_rows_data();
    void song_list_rows_match_full_rows();
    void song_list_in_parts_matches_the_whole_data();
    void song_list_in_parts_matches_the_whole();
    void list_of_ids_follows_play_order();
    void names_are_exact_and_unique();
    void refused_create_leaves_no_id_data();
    void refused_create_leaves_no_id();
    void favourites();
    void update_and_remove_need_an_existing_row();
    void details_data();
    void details();
    void songs_are_checked_once_for_playing_data();
    void songs_are_checked_once_for_playing();
    void virtual_playlists();
    void playlists_order_and_usage();
    void get_all_is_plain_rows_in_id_order();
    void restore_data();
    void restore();
    void whole_library_restore_is_all_or_nothing();
    void deeply_nested_backup_is_refused();
    void every_way_in_takes_the_same_values_data();
    void every_way_in_takes_the_same_values();

private:
    std::unique_ptr<QTemporaryDir> dir;
    // Looking up a key that is absent gives 0 and no error, so a mistyped key shows up as id 0.
    QHash<QString, qint64> ids;
};
