// The parts of start-up that fit_toolkit calls in turn, each in a file of
// its own, with its reason there.
#ifndef KELVARO_STARTUP_PARTS_H
#define KELVARO_STARTUP_PARTS_H

// Refuses, before anything is shown, the option values that the toolkit
// would take and then mishandle (command_line.cxx).
void refuse_unsafe_values(int argc, char** argv);

// Drops the toolkit's warnings about what this program has chosen and what
// does not concern it; every other is passed on (warnings.cxx).
void filter_warnings();

// Spares the toolkit the X input method (x11_input_method.cxx) and, on
// Wayland, the compose table (compose_table.cxx), where it makes them.
void spare_input_method();
void spare_compose_table();

// Connects to the display system the toolkit has chosen, once it has read
// its options and before anything has it open the display. On Wayland it
// binds what the program asks of the compositor beyond the toolkit, and
// ends the program with status 1 and a message where the compositor offers
// no seat (wayland_registry.cxx; x11_only.cxx where the toolkit draws on X11
// only).
void connect_display();

// Loads the fonts' configuration in place of the toolkit (fonts.cxx).
void load_font_configuration();

#endif
