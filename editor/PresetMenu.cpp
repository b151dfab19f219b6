/*
 * Fills the preset box and the popup from one shared item list, carries out the chosen item and
 * writes user presets to disk. A box choice uses the id to tell the kind of item and the text to
 * find the preset, while a popup result is a position in a list. Saving takes a typed name through
 * cleaning and a folder check before anything changes. The functions keep no state of their own:
 * the current name belongs to the PresetManager, the parameters to the processor.
 */
#include "PresetMenu.h"

#include "../engine/PluginProcessor.h"
#include "../engine/PresetManager.h"

namespace PresetMenu
{
namespace
{
/** Adds the factory presets as items 1 ... 11 and the user presets from 100, separated. */
void addPresetItems (juce::PopupMenu& menu, const juce::StringArray& userNames)
{
    // Starts at 1 because a popup menu reports 0 when it is dismissed.
    int id = 1;
    for (const auto* name : PresetManager::factoryPresetNames)
        menu.addItem (id++, name);

    if (userNames.isEmpty())
        return;

    menu.addSeparator();
    for (int k = 0; k < userNames.size(); ++k)
        menu.addItem (firstUserId + k, userNames[k]);
}

/** C0 and C1 control characters and DEL. */
bool isControlCharacter (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool isFactoryName (const juce::String& name)
{
    for (const auto* factory : PresetManager::factoryPresetNames)
        if (name == factory)
            return true;

    return false;
}
} // namespace

void fillBox (juce::ComboBox& box, const juce::StringArray& userNames)
{
    // Clearing can also drop the box's selection, which must not reach its listeners as if the
    // user had chosen something.
    box.clear (juce::dontSendNotification);
    auto& menu = *box.getRootMenu();
    addPresetItems (menu, userNames);
    menu.addSeparator();
    menu.addItem (saveId, "Save current...");
}

juce::PopupMenu popup (const juce::StringArray& userNames)
{
    juce::PopupMenu menu;
    addPresetItems (menu, userNames);
    return menu;
}

BoxChoice applyBoxChoice (PresetManager& presets, int id, const juce::String& text)
{
    // Tested first: 9999 also lies in the range from 100 up and would otherwise be loaded as a
    // user preset.
    if (id == saveId)
        return BoxChoice::save;

    if (id >= firstUserId)
    {
        presets.loadUser (text);
        return BoxChoice::applied;
    }

    // An id of 0 means that no item is selected, and it fails here.
    if (id >= 1 && isFactoryName (text))
    {
        presets.applyFactory (text);
        return BoxChoice::applied;
    }

    return BoxChoice::nothing;
}

void applyPopupChoice (PresetManager& presets, int result)
{
    if (result >= 1 && result <= (int) PresetManager::factoryPresetNames.size())
    {
        // Ids count from 1 and the array from 0, so result 11 takes element 10.
        presets.applyFactory (PresetManager::factoryPresetNames[(size_t) result - 1]);
        return;
    }

    if (result >= firstUserId)
    {
        const auto names = presets.userNames();
        // The folder may hold fewer presets than when the popup was built. With three names left,
        // 102 still loads the last one and 103 does nothing.
        if (result - firstUserId < names.size())
            presets.loadUser (names[result - firstUserId]);
    }
}

juce::String cleanName (const juce::String& typed)
{
    const auto legal = juce::File::createLegalFileName (typed);
    juce::String printable;

    for (auto p = legal.getCharPointer(); !p.isEmpty(); ++p)
        if (const auto c = *p; !isControlCharacter (c))
            printable += juce::String::charToString (c);

    // Trimmed last, because a removed character can leave a space at the edge: "? Pad" first
    // becomes " Pad", then "Pad".
    return printable.trim();
}

SaveResult save (PresetManager& presets, VarnelAudioProcessor& processor, const juce::String& typed)
{
    if (typed.trim().isEmpty())
        return SaveResult::blank;

    const auto name = cleanName (typed);
    const auto file = name.isEmpty() ? juce::File() : presets.userPresetFile (name);

    if (file == juce::File())
        return SaveResult::rejected;

    // Made current before the tree is copied, since the code below does not write the name into
    // the copy itself.
    presets.setCurrentName (name);

    // A separate copy, so the layout properties go into the file without being added to the live
    // tree.
    auto tree = processor.apvts.copyState();
    tree.setProperty ("uiFracSpec", (double) processor.uiFracSpec.load(), nullptr);
    tree.setProperty ("uiFracScope", (double) processor.uiFracScope.load(), nullptr);
    tree.setProperty ("uiFracSg", (double) processor.uiFracSg.load(), nullptr);
    tree.setProperty ("uiMeterW", processor.uiMeterW.load(), nullptr);

    const auto xml = tree.createXml();

    if (xml != nullptr && xml->writeTo (file))
        return SaveResult::saved;

    presets.setCurrentName ("Default");
    return SaveResult::failed;
}

void showSaveDialog (std::function<void (const juce::String& typed)> onSave)
{
    auto* dialog = new juce::AlertWindow ("Save Preset", "Preset name:", juce::MessageBoxIconType::NoIcon);
    dialog->addTextEditor ("name", "My Preset", {});
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // Modal callbacks run before the dialog is deleted, so its text can still be read in the
    // lambda. Cancel returns 0 and skips onSave.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([dialog, onSave = std::move (onSave)] (int result)
                                                                        {
                                                                            if (result == 1 && onSave)
                                                                                onSave (dialog->getTextEditorContents ("name")); }),
                             true);
}
} // namespace PresetMenu
