/*
 * Declares test classes whose private slots Qt Test finds through the meta-object and calls in the
 * order of declaration. A slot ending in _data fills the table for the slot named without that
 * ending, which then runs once per row. The classes sit in a header so that their bodies and the
 * main function that constructs them can live in separate files.
 */
#pragma once
// The form kit's test classes; tst_forms.cpp runs them one after another.

#include <QObject>

class TestFormText : public QObject
{
    Q_OBJECT
private slots:
    void decimal_value_data();
    void decimal_value();
};

class TestFormContract : public QObject
{
    Q_OBJECT
private slots:
    void validate_and_clean_one_field_data();
    void validate_and_clean_one_field();
    void errors_and_values_keep_the_order_of_inputs();
    void one_code_per_field_in_test_order();
    void fill_writes_stored_values_data();
    void fill_writes_stored_values();
    void fill_without_data_leaves_the_inputs_alone();
    void open_draws_then_fills();
    void refused_values_reach_the_user_and_stay_in_the_form();
    void inputs_from_qml_keep_their_order_and_kinds();
};

class TestFormInputs : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, and again before each row of one with a table.
    void init();
    void insertion_rule_data();
    void insertion_rule();
    void refused_character_still_removes_the_selection();
    void direct_write_is_taken_whole();
    void password_field_masks_and_caps();
    void enter_ends_the_editing();
    void keyboard_hints();
    void checkbox_toggles_on_press_and_follows_state();
    void label_wraps_on_a_change_of_required_only();
    void header_underline_follows_the_header();
};

class TestFormDropDown : public QObject
{
    Q_OBJECT
private slots:
    void init();
    // Runs after each test or row, also after a failed one, so what a test leaves open does not
    // reach the next.
    void cleanup();
    void initial_choice_is_shown_without_callback();
    void callback_only_on_a_real_change_data();
    void callback_only_on_a_real_change();
    void picking_from_the_open_list();
    void options_are_translated_when_built();
    void empty_choices_open_an_empty_list();
};

class TestFormRows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void select_row_text_data();
    void select_row_text();
    void select_rows_exclude_each_other();
    void action_row_texts_data();
    void action_row_texts();
    void delete_button_enabled_exactly_when_obj_idx_is_set_data();
    void delete_button_enabled_exactly_when_obj_idx_is_set();
    void row_buttons_call_the_popup();
    void escape_dismisses_the_form_before_any_window_shortcut_data();
    void escape_dismisses_the_form_before_any_window_shortcut();
    void invalid_form_shows_errors_and_a_second_save_stores();
};
