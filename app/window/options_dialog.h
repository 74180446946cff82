/*
 * The Options dialog: the user's one setting, whether a correct answer
 * plays a sound.
 *
 * The main window's Preferences command runs it.  It reads the stored
 * setting first, so it shows what is stored (or kept to be stored); OK
 * takes the check box's state and stores it without waiting for another
 * process's lock on the settings file, Cancel and the close box change
 * nothing.
 */
#ifndef OPTIONS_DIALOG_H
#define OPTIONS_DIALOG_H

class MRDAnswerCounters;
class wxWindow;

/* Shows the dialog modally over the parent; answers the dialog's end
 * code (wxID_OK when the setting was taken). */
int ShowOptionsDialog(wxWindow* parent, MRDAnswerCounters& counters);

#endif
