#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PresetManager;
class VarnelAudioProcessor;

/**
    The preset menus and the saving of user presets.

    Both menus share their item ids: the factory presets are 1 ... 11 in
    factory order, the user presets 100 + k in the order of
    PresetManager::userNames(), and the preset box alone ends with
    "Save current..." (9999). A user preset is saved as "<name>.xml" directly
    inside the presets folder, holding the parameter tree with its root
    properties, "presetName", the three layout fractions and "uiMeterW".
    Message thread only.
*/
namespace PresetMenu
{
constexpr int firstUserId = 100;
constexpr int saveId = 9999;

/** Rebuilds the preset box's items: factory presets, user presets, "Save current...". */
void fillBox (juce::ComboBox& box, const juce::StringArray& userNames);

/** The popup of factory and user presets, without the save entry. */
juce::PopupMenu popup (const juce::StringArray& userNames);

/** What the preset box's choice led to. */
enum class BoxChoice
{
    nothing, ///< no item, or a factory id whose text names no factory preset
    applied, ///< a factory preset was applied or a user preset loaded (or tried)
    save     ///< "Save current...": the save dialog is to be opened
};

/** Carries out the preset box's choice of item id, whose text is the item's text. */
BoxChoice applyBoxChoice (PresetManager& presets, int id, const juce::String& text);

/** Carries out the popup's choice: a factory preset by position, a user
    preset by position in a fresh listing of the folder. 0 (dismissed) and
    ids that name nothing apply nothing. */
void applyPopupChoice (PresetManager& presets, int result);

/** The name a typed preset name is saved under: characters that file names
    may not hold removed, control characters removed, then trimmed. */
juce::String cleanName (const juce::String& typed);

/** What saving a typed name did. */
enum class SaveResult
{
    blank,    ///< the name was empty or blank: nothing happened
    rejected, ///< nothing usable was left after cleaning, or the name leads out of the folder: nothing written, name unchanged
    saved,    ///< the file was written and the cleaned name made current
    failed    ///< the file could not be written: the current name became "Default"
};

/** Saves the current set-up as the user preset of the typed name. */
SaveResult save (PresetManager& presets, VarnelAudioProcessor& processor, const juce::String& typed);

/** Opens the modal "Save Preset" dialog; after "Save" (or Return), onSave gets
    the typed text. The dialog deletes itself when dismissed. */
void showSaveDialog (std::function<void (const juce::String& typed)> onSave);
} // namespace PresetMenu
