// The owner of the add-on's dialogs: the host's main window.
#pragma once

// Makes host_main_window the owner of every dialog created afterwards; with
// no main window dialogs have no owner. Binding the same window again changes
// nothing.
void bind_dialog_owner();
