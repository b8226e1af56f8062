/*
 * Checks the preset menu from both ends: the items and IDs it is built with, and what happens when
 * one of those IDs comes back as the user's choice. A typical test saves preset files, rescans so
 * that the processor's list gives each one an index, and passes an ID to choose(), which builds a
 * fresh menu and runs its callback at once. Tests of late answers keep the callback instead and
 * call it after the list or the editor has changed. Deletions stop at a recorded confirmation box
 * that the test answers itself. IDs follow list order, so the file times set by the fixture decide
 * which preset an ID means.
 */
#include "PresetMenuSupport.h"

#include <map>
#include <tuple>

namespace
{
using namespace pallastra::presetmenu;
using pallastra::alerts::Icon;
using PresetMenu = pallastra::test::PresetMenuFixture;

// One line per item, submenus indented under their title: "id text", "title:" or "---".
void dump (const juce::PopupMenu& menu, juce::StringArray& lines, const juce::String& indent = {})
{
    // The iterator stays on one level unless told otherwise, so the function calls itself for each
    // submenu and can add two spaces of indent per level.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // These two checks run for separators and submenu titles as well, so a disabled or ticked
        // entry at any depth fails the test that dumped the menu.
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
        if (item.isSeparator)
            lines.add (indent + "---");
        else if (item.subMenu != nullptr)
        {
            lines.add (indent + item.text + ":");
            dump (*item.subMenu, lines, indent + "  ");
        }
        else
            lines.add (indent + juce::String (item.itemID) + " " + item.text);
    }
}

// Starts the recursive overload with an empty list and no indent. Item lines then read like "2003
// Hum", with two more spaces for each submenu around them.
juce::StringArray dump (const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    dump (menu, lines);
    return lines;
}

// The lines of the menu from the first one starting with `from`.
juce::StringArray linesFrom (const juce::StringArray& lines, const juce::String& from)
{
    juce::StringArray tail;
    bool found = false;
    // Once a line matches, found stays true and the prefix is no longer tested, so later lines are
    // kept whatever they start with. Without a match the result is empty.
    for (const auto& line : lines)
        if (found || (found = line.startsWith (from)))
            tail.add (line);
    return tail;
}

// Fills in just the category and name and leaves the other fields at their defaults, which is
// enough for build() to be tested on lists that have no files behind them.
SynthPreset presetIn (const juce::String& category, const juce::String& name)
{
    SynthPreset p;
    p.category = category;
    p.name = name;
    return p;
}

TEST_F (PresetMenu, WithoutUserPresetsItHoldsTheTwoItemsAndTheSortedFactoryCategories)
{
    const auto lines = dump (editor->createPresetMenu().menu);
    ASSERT_GE (lines.size(), 4);
    EXPECT_EQ (lines[0], "1 Save Preset As...");
    EXPECT_EQ (lines[1], "2 Import Preset Pack...");
    EXPECT_EQ (lines[2], "---");

    // Every factory preset but the blank one, under its category, by index; categories sorted.
    const auto& factory = processor->factoryPresets;
    juce::StringArray expected;
    juce::StringArray categories;
    for (const auto& p : factory)
        if (p.category != "File")
            categories.addIfNotAlreadyThere (p.category);
    // compare() is case-sensitive and goes by character code, so "Z" sorts before "a". The
    // expected order has to use the same rule as the menu.
    std::sort (categories.begin(), categories.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
    for (const auto& category : categories)
    {
        expected.add (category + ":");
        // The ID comes from the position in the whole factory list, not from the position inside
        // the category. Skipping the "File" category therefore leaves the other IDs unchanged: the
        // preset at index 5 is 1005 under whichever title it appears.
        for (size_t i = 0; i < factory.size(); ++i)
            if (factory[i].category == category)
                expected.add ("  " + juce::String (1000 + static_cast<int> (i)) + " " + factory[i].name);
    }
    EXPECT_EQ (linesFrom (lines, categories[0] + ":"), expected);
    // The three lines are the two fixed items and the separator after them. An exact total shows
    // that nothing follows the last factory category.
    EXPECT_EQ (lines.size(), 3 + expected.size());  // no separator and no "User Presets"
    EXPECT_FALSE (lines.joinIntoString ("\n").contains ("Blank Preset"));
    EXPECT_EQ (factory.back().name, "Blank Preset");
}

TEST_F (PresetMenu, UserPresetsFollowUnderTheirSortedCategoriesWithTheirDeleteEntries)
{
    // The order of these calls fixes the indices: Warm 0, Zap 1, Soft 2, Hum 3. Categories are
    // deliberately not in sorted order here, so index order and menu order differ.
    addUserPreset ("Warm", "pads");
    addUserPreset ("Zap", "Leads");
    addUserPreset ("Soft", "pads");
    addUserPreset ("Hum", "Drones");
    rescan();
    // The IDs expected below hold only if the scan kept this order, so the test stops here if it
    // did not.
    ASSERT_EQ (userNames(), juce::StringArray ({ "Warm", "Zap", "Soft", "Hum" }));

    const auto built = editor->createPresetMenu();
    // Character-code order: upper case before lower case.
    EXPECT_EQ (built.choices.userCategories, juce::StringArray ({ "Drones", "Leads", "pads" }));

    // A preset keeps its scan index in both of its entries: Hum is index 3, so it loads with 2003
    // and deletes with 3003 although its category comes first. Category IDs count in sorted order
    // instead, so Drones, Leads and pads get 4000, 4001 and 4002.
    const auto lines = dump (built.menu);
    const juce::StringArray expected ({
        "---",
        "User Presets:",
        "  Drones:",
        "    2003 Hum",
        "    ---",
        "    Delete Preset...:",
        "      3003 Hum",
        "    4000 Delete Category 'Drones'",
        "  Leads:",
        "    2001 Zap",
        "    ---",
        "    Delete Preset...:",
        "      3001 Zap",
        "    4001 Delete Category 'Leads'",
        "  pads:",
        "    2000 Warm",
        "    2002 Soft",
        "    ---",
        "    Delete Preset...:",
        "      3000 Warm",
        "      3002 Soft",
        "    4002 Delete Category 'pads'",
    });
    ASSERT_GE (lines.size(), expected.size());
    juce::StringArray tail;
    // Compares just the last lines, so the result does not depend on how many factory presets come
    // before the user section.
    for (int i = lines.size() - expected.size(); i < lines.size(); ++i)
        tail.add (lines[i]);
    EXPECT_EQ (tail, expected);
}

TEST_F (PresetMenu, ListsPastAThousandEntriesMoveTheSectionsAfterThem)
{
    // With 1002 entries each preset list is two past a single thousand, so every preset section
    // needs two. Factory items take 1000 to 2999, user presets 3000 to 4999, their delete entries
    // 5000 to 6999, and categories start at 7000.
    std::vector<SynthPreset> factory, users;
    for (int i = 0; i < 1002; ++i)
    {
        // Each name carries its own index, so the loop below can work out an item's text from the
        // index that its ID decodes to.
        factory.push_back (presetIn ("Big", "F" + juce::String (i)));
        users.push_back (presetIn (i < 1000 ? "A" : "Late", "U" + juce::String (i)));
    }

    // Each section takes whole thousands, as many as its list needs.
    const auto built = build (factory, users);
    const auto& numbering = built.choices.numbering;
    EXPECT_EQ (built.choices.userCategories, juce::StringArray ({ "A", "Late" }));

    // Every item is numbered, every ID reads back as the section and entry of its item.
    using Section = Numbering::Section;
    std::map<Section, int> counts;
    std::vector<int> ids;
    // The true makes the iterator enter submenus by itself; the nesting does not matter here, just
    // the items.
    for (juce::PopupMenu::MenuItemIterator it (built.menu, true); it.next();)
    {
        const auto& item = it.getItem();
        // An ID of 0 belongs to entries that cannot be chosen, such as separators. The save and
        // import items have fixed IDs outside the numbered sections.
        if (item.itemID == 0 || item.itemID == saveItemId || item.itemID == importItemId)
            continue;
        ids.push_back (item.itemID);
        const auto [section, index] = numbering.itemFor (item.itemID);
        ++counts[section];
        // Decoding the ID and comparing the text proves that build() and itemFor() agree. For
        // example, 7001 decodes to category index 1 and must read "Delete Category 'Late'".
        const auto expected = section == Section::factoryPreset ? "F" + juce::String (index)
                            : section == Section::deleteCategory ? "Delete Category '" + built.choices.userCategories[index] + "'"
                                                                 : "U" + juce::String (index);
        EXPECT_EQ (item.text, expected) << item.itemID;
    }
    EXPECT_EQ (counts[Section::factoryPreset], 1002);
    EXPECT_EQ (counts[Section::userPreset], 1002);
    EXPECT_EQ (counts[Section::deleteUserPreset], 1002);
    EXPECT_EQ (counts[Section::deleteCategory], 2);
    // Reading a missing key from the map inserts a count of 0, so this passes when no ID decoded
    // to the none section.
    EXPECT_EQ (counts[Section::none], 0);
    std::sort (ids.begin(), ids.end());
    // After sorting, equal IDs would be neighbours, so finding no equal pair proves that no two
    // items share an ID.
    EXPECT_EQ (std::adjacent_find (ids.begin(), ids.end()), ids.end());
    EXPECT_EQ (ids.front(), 1000);
    EXPECT_EQ (ids.back(), 7001);

    // The default numbering is that of short lists.
    const std::vector<std::tuple<Numbering, int, Section, int>> cases {
        { Numbering(), 999, Section::none, -1 },
        { Numbering(), 1000, Section::factoryPreset, 0 },
        { Numbering(), 1999, Section::factoryPreset, 999 },
        { Numbering(), 2000, Section::userPreset, 0 },
        { Numbering(), 3999, Section::deleteUserPreset, 999 },
        { Numbering(), 4999, Section::deleteCategory, 999 },
        { Numbering(), 5000, Section::none, -1 },
        { numbering, 2999, Section::factoryPreset, 1999 },
        { numbering, 3000, Section::userPreset, 0 },
        { numbering, 4999, Section::userPreset, 1999 },
        { numbering, 5000, Section::deleteUserPreset, 0 },
        { numbering, 6999, Section::deleteUserPreset, 1999 },
        { numbering, 7000, Section::deleteCategory, 0 },
        { numbering, 7999, Section::deleteCategory, 999 },
        { numbering, 8000, Section::none, -1 },
        { Numbering::forLists (154, 0, 0), 2000, Section::userPreset, 0 },
        { Numbering::forLists (154, 1000, 1), 3000, Section::deleteUserPreset, 0 },
        { Numbering::forLists (154, 1001, 1), 3000, Section::userPreset, 1000 },
        { Numbering::forLists (154, 5000, 1000), 12999, Section::deleteCategory, 999 },
        { Numbering::forLists (154, 5000, 1000), 13000, Section::none, -1 },
    };
    // A section grows only when its list passes a full thousand. With 1000 user presets the delete
    // entries still start at 3000, but with 1001 ID 3000 is user index 1000. For 5000 presets the
    // users take 2000 to 6999, the deletes 7000 to 11999 and the categories 12000 to 12999, so
    // 13000 is none. An empty list still keeps one thousand. itemFor() decodes by range alone, so
    // callers must check the index against their list.
    for (const auto& [n, id, section, index] : cases)
    {
        const auto item = n.itemFor (id);
        EXPECT_EQ (item.section, section) << id;
        EXPECT_EQ (item.index, index) << id;
    }
}

// The ID of the item reached through the submenus titled path[0], path[1], ... and named last.
int itemIdAt (const juce::PopupMenu& menu, const juce::StringArray& path, int depth = 0)
{
    // Matches one title per level and then goes down, so the text need only be unique within its
    // own submenu. "U4998" occurs both as a load item and as a delete item, and the path tells
    // them apart.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.text != path[depth])
            continue;
        // A path that ends on a submenu gives 0, the same result as a path that is not found,
        // because a title is not something to choose.
        if (depth + 1 == path.size())
            return item.subMenu == nullptr ? item.itemID : 0;
        // A plain item whose text equals a title in the middle of the path is passed over and the
        // search goes on along the same level.
        if (item.subMenu != nullptr)
            return itemIdAt (*item.subMenu, path, depth + 1);
    }
    return 0;
}

TEST_F (PresetMenu, FiveThousandUserPresetsCanEachBeLoadedAndDeleted)
{
    constexpr int count = 5000;
    // Spreads the presets over C0 to C6. 4999 % 7 is 1 and 4998 % 7 is 0, so the two presets
    // looked up below lie in different categories.
    const auto categoryOf = [] (int i) { return "C" + juce::String (i % 7); };
    for (int i = 0; i < count; ++i)
    {
        const auto name = "U" + juce::String (i);
        const auto file = user.write (name + ".json", "{\"name\": \"" + name + "\", \"category\": \"" + categoryOf (i) + "\"}");
        // Times one second apart make the scan order equal to i, which the check of the last name
        // below relies on.
        ASSERT_TRUE (file.setLastModificationTime (juce::Time (1700000000000 + 1000LL * i)));
    }
    rescan();
    ASSERT_EQ (processor->userPresets.size(), static_cast<size_t> (count));
    ASSERT_EQ (processor->userPresets[count - 1].name, "U4999");

    const auto menu = editor->createPresetMenu();
    // One callback serves all three choices, so the IDs looked up here must be used with the
    // choices of this same menu.
    const auto answer = editor->presetMenuResultCallback (menu.choices);
    const auto load = itemIdAt (menu.menu, { "User Presets", categoryOf (4999), "U4999" });
    const auto remove = itemIdAt (menu.menu, { "User Presets", categoryOf (4998), "Delete Preset...", "U4998" });
    const auto removeCategory = itemIdAt (menu.menu, { "User Presets", "C6", "Delete Category 'C6'" });
    ASSERT_NE (load, 0);
    ASSERT_NE (remove, 0);
    ASSERT_NE (removeCategory, 0);

    answer (load);
    EXPECT_EQ (processor->currentPresetName, "U4999");

    // Removing U4998 moves U4999 down to index 4998. The category choice that follows is not
    // affected, since its name comes from the menu's own choices.
    answer (remove);
    ASSERT_EQ (alerts.confirmations.size(), 1u);
    EXPECT_EQ (alerts.confirmations[0].text, "Are you sure you want to permanently delete the preset 'U4998'?");
    alerts.confirmations[0].answer (true);
    EXPECT_FALSE (user.file ("U4998.json").exists());
    EXPECT_TRUE (user.file ("U4999.json").existsAsFile());
    EXPECT_EQ (processor->userPresets.size(), static_cast<size_t> (count - 1));
    EXPECT_FALSE (userNames().contains ("U4998"));

    // This box is left unanswered; the test checks only that the ID still leads to the right
    // category after the list has become shorter.
    answer (removeCategory);
    ASSERT_EQ (alerts.confirmations.size(), 2u);
    EXPECT_TRUE (alerts.confirmations[1].text.contains ("'C6'"));
}

TEST_F (PresetMenu, FactoryItemsLoadTheirPresetAndOtherIdsDoNothing)
{
    const auto& factory = processor->factoryPresets;
    choose (1000 + 5);
    EXPECT_EQ (processor->currentPresetName, factory[5].name);
    EXPECT_EQ (processor->spectrogramBuffer.spectrum, factory[5].spectrum);

    // The IDs sit at the edges of the sections: 0 is what a dismissed menu returns, 3 follows the
    // fixed items, and 1000 plus the list size is the first factory ID without a preset. There are
    // no user presets, so 2000, 3000 and 4000 have no entry behind them either.
    for (const auto id : { 0, 3, 999, 1000 + static_cast<int> (factory.size()), 1999, 2000, 2999, 3000, 4000, 5000, -1 })
    {
        choose (id);
        EXPECT_EQ (processor->currentPresetName, factory[5].name) << id;
    }
    EXPECT_TRUE (alerts.confirmations.empty());
    EXPECT_TRUE (alerts.messages.empty());
}

TEST_F (PresetMenu, SaveItemClicksTheSaveButton)
{
    int clicks = 0;
    // Replaces the button's handler with a counter, so the test sees the click without running the
    // real save action.
    editor->savePresetButton.onClick = [&clicks] { ++clicks; };
    choose (saveItemId);
    EXPECT_EQ (clicks, 0);  // the click is posted, as the button's own click is
    pallastra::test::deliverPendingMessages();
    EXPECT_EQ (clicks, 1);
}

TEST_F (PresetMenu, UserItemsLoadTheirFileAsItIsNowThroughTheGuardedReader)
{
    // Load a factory sound first, then save a user preset with different gains and grid.
    pallastra::fillGains (processor->manualPartialGains, 0.25f);
    // 0.6875 is 11/16 and has an exact binary form, so it survives the trip through text
    // unchanged. It also gives the file a number that can be found and replaced below.
    processor->spectrogramBuffer.spectrum[pallastra::cellIndex (3, 4)] = 0.6875f;
    const auto file = addUserPreset ("Mine", "Keys");
    rescan();
    // Loading the blank preset changes the name, so the name "Mine" afterwards can come only from
    // the load under test.
    processor->loadPreset (processor->factoryPresets.back());
    ASSERT_EQ (processor->currentPresetName, "Blank Preset");

    choose (2000);
    EXPECT_EQ (processor->currentPresetName, "Mine");
    EXPECT_EQ (processor->manualPartialGains[7], 0.25f);
    EXPECT_EQ (processor->spectrogramBuffer.spectrum[pallastra::cellIndex (3, 4)], 0.6875f);

    // The file on disk is read, not the scanned record: an overflowing number becomes 0.
    auto text = file.loadFileAsString();
    ASSERT_GE (text.indexOf ("0.6875"), 0);
    // The number has to occur exactly once, or the replacement could change some other field and
    // the check of cell (3, 4) would prove nothing.
    ASSERT_EQ (text.indexOf ("0.6875"), text.lastIndexOf ("0.6875"));
    ASSERT_TRUE (file.replaceWithText (text.replaceFirstOccurrenceOf ("0.6875", "1e999")));
    processor->loadPreset (processor->factoryPresets.back());
    choose (2000);
    EXPECT_EQ (processor->currentPresetName, "Mine");
    EXPECT_EQ (processor->spectrogramBuffer.spectrum[pallastra::cellIndex (3, 4)], 0.0f);

    // A file that became something the reader refuses, or disappeared, loads nothing.
    processor->loadPreset (processor->factoryPresets.back());
    // No rescan() runs between the replacements, so ID 2000 still means "Mine" and the refusal has
    // to come from reading the file.
    for (const auto& replacement : { juce::String::repeatedString ("[", 100000), juce::String ("[1, 2]"), juce::String() })
    {
        ASSERT_TRUE (file.replaceWithText (replacement));
        choose (2000);
        EXPECT_EQ (processor->currentPresetName, "Blank Preset");
    }
    ASSERT_TRUE (file.deleteFile());
    choose (2000);
    // A folder now stands where the file was, so a path that exists but cannot be read as a file
    // must load nothing too.
    ASSERT_TRUE (file.createDirectory());
    choose (2000);
    EXPECT_EQ (processor->currentPresetName, "Blank Preset");
}

TEST_F (PresetMenu, PresetsWhoseNameLeadsOutOfTheFolderAreNeitherLoadedNorDeleted)
{
    // A file elsewhere that a "../" name would reach, and a preset in the folder naming it.
    const pallastra::test::TempFolder elsewhere;
    const auto outside = elsewhere.file ("Victim.json");
    ASSERT_TRUE (processor->savePresetToFile (outside, "Victim", "Outside"));
    // The extension is taken off because a preset's file is found as its name plus ".json". The
    // check below makes sure the relative name really reaches the outside file.
    const auto relative = outside.withFileExtension ({}).getRelativePathFrom (user.folder);
    ASSERT_TRUE (user.folder.getChildFile (relative + ".json") == outside);

    // The file name is given separately, since this preset name contains path separators and would
    // itself point out of the folder.
    addUserPreset (relative, "Evil", "evil.json");
    addUserPreset ("Sub/Inner", "Evil", "inner.json");
    (void) user.file ("Sub").createDirectory();
    // Puts a real file at the nested path, so a refusal cannot be explained by the file being
    // absent. The list checked below shows that the scan does not pick up files in subfolders.
    ASSERT_TRUE (processor->savePresetToFile (user.file ("Sub/Inner.json"), "Sub/Inner", "Evil"));
    rescan();
    juce::StringArray listed;
    listed.add (relative);
    listed.add ("Sub/Inner");
    ASSERT_EQ (userNames(), listed);

    choose (2000);
    choose (2001);
    EXPECT_EQ (processor->currentPresetName, "Blank Preset");

    // The boxes still open for such names. The refusal shows up when they are answered, both for
    // single presets and for the category "Evil" that holds the two.
    choose (3000);
    choose (3001);
    choose (4000);
    ASSERT_EQ (alerts.confirmations.size(), 3u);
    for (auto& confirmation : alerts.confirmations)
        confirmation.answer (true);

    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (user.file ("Sub/Inner.json").existsAsFile());
    EXPECT_TRUE (user.file ("evil.json").existsAsFile());
    // Both records are still listed, since nothing was removed for either of them.
    EXPECT_EQ (userNames().size(), 2);
}

TEST_F (PresetMenu, DeletingAPresetAsksFirstThenDeletesItsFile)
{
    const auto keep = addUserPreset ("Keep", "Keys");
    const auto gone = addUserPreset ("Gone", "Keys");
    rescan();

    choose (3001);
    ASSERT_EQ (alerts.confirmations.size(), 1u);
    // The same box is answered three times through this reference: first no, then yes, then yes
    // again when the file is already gone.
    const auto& asked = alerts.confirmations[0];
    EXPECT_EQ (asked.icon, Icon::warning);
    EXPECT_EQ (asked.title, "Delete Preset?");
    EXPECT_EQ (asked.text, "Are you sure you want to permanently delete the preset 'Gone'?");
    EXPECT_EQ (asked.confirmButton, "Delete");
    EXPECT_EQ (asked.cancelButton, "Cancel");
    EXPECT_TRUE (gone.existsAsFile());

    asked.answer (false);
    EXPECT_TRUE (gone.existsAsFile());

    juce::ChangeBroadcaster* heard = nullptr;
    struct Listener : juce::ChangeListener
    {
        juce::ChangeBroadcaster*& heard;
        explicit Listener (juce::ChangeBroadcaster*& h) : heard (h) {}
        void changeListenerCallback (juce::ChangeBroadcaster* b) override { heard = b; }
    } listener (heard);
    processor->addChangeListener (&listener);
    // Change messages arrive asynchronously, so one left over from the setup could still reach the
    // new listener. Delivering it now and clearing heard means that a later value can come only
    // from the deletion.
    pallastra::test::deliverPendingMessages();
    heard = nullptr;

    asked.answer (true);
    EXPECT_FALSE (gone.exists());
    EXPECT_TRUE (keep.existsAsFile());
    EXPECT_EQ (userNames(), juce::StringArray ({ "Keep" }));
    pallastra::test::deliverPendingMessages();
    EXPECT_EQ (heard, processor.get());

    // Its file gone, a second answer finds nothing and announces nothing.
    heard = nullptr;
    asked.answer (true);
    pallastra::test::deliverPendingMessages();
    EXPECT_EQ (heard, nullptr);
    // The listener lives on the stack while the processor belongs to the fixture, so it has to be
    // unregistered before the test body ends.
    processor->removeChangeListener (&listener);
}

TEST_F (PresetMenu, DeletingTheLoadedPresetResetsTheNameButKeepsTheSound)
{
    // Set before the presets are saved, so "Loaded" contains this value and the check after the
    // deletion can tell a kept sound from a blank one.
    processor->spectrogramBuffer.spectrum[pallastra::cellIndex (10, 2)] = 0.5f;
    addUserPreset ("Loaded", "Keys");
    addUserPreset ("Other", "Pads");
    rescan();
    choose (2000);
    ASSERT_EQ (processor->currentPresetName, "Loaded");
    const auto attack = processor->params.raw (pallastra::Param::attack);

    choose (3000);
    ASSERT_EQ (alerts.confirmations.size(), 1u);
    alerts.confirmations[0].answer (true);
    EXPECT_EQ (processor->currentPresetName, "Blank Preset");
    // The processor's name changes at once, but the editor's text follows through a posted message
    // and is correct only after delivery.
    pallastra::test::deliverPendingMessages();
    EXPECT_EQ (editor->presetDisplayText, "Blank Preset");
    EXPECT_EQ (processor->spectrogramBuffer.spectrum[pallastra::cellIndex (10, 2)], 0.5f);
    EXPECT_EQ (processor->params.raw (pallastra::Param::attack), attack);

    // Deleting another preset leaves the name alone.
    choose (2000);
    // With "Loaded" gone, "Other" has moved from index 1 to 0, so ID 2000 now reaches it.
    ASSERT_EQ (processor->currentPresetName, "Other");
    addUserPreset ("Third", "Pads");
    rescan();
    choose (3001);
    // Earlier boxes stay in the list, so the newest one is at the back. "Third" has the latest
    // file time and is index 1, which is why 3001 names it.
    alerts.confirmations.back().answer (true);
    EXPECT_EQ (processor->currentPresetName, "Other");
}

TEST_F (PresetMenu, DeletingACategoryDeletesEachOfItsPresetsAndResetsTheLoadedName)
{
    addUserPreset ("A1", "Alpha");
    addUserPreset ("B1", "Beta");
    addUserPreset ("A2", "Alpha");
    rescan();
    // A2 is index 2 in scan order. It is the second preset of "Alpha", so the name is reset only
    // if the deletion goes beyond the first match.
    choose (2002);
    ASSERT_EQ (processor->currentPresetName, "A2");
    const auto cells = processor->spectrogramBuffer.spectrum;

    choose (4000);
    ASSERT_EQ (alerts.confirmations.size(), 1u);
    const auto& asked = alerts.confirmations[0];
    EXPECT_EQ (asked.icon, Icon::warning);
    EXPECT_EQ (asked.title, "Delete Category?");
    EXPECT_EQ (asked.text, "Are you sure you want to permanently delete all presets in the category 'Alpha'?");
    EXPECT_EQ (asked.confirmButton, "Delete All");
    EXPECT_EQ (asked.cancelButton, "Cancel");

    asked.answer (false);
    EXPECT_EQ (userNames().size(), 3);

    asked.answer (true);
    EXPECT_EQ (userNames(), juce::StringArray ({ "B1" }));
    EXPECT_FALSE (user.file ("A1.json").exists());
    EXPECT_FALSE (user.file ("A2.json").exists());
    EXPECT_EQ (processor->currentPresetName, "Blank Preset");
    EXPECT_EQ (processor->spectrogramBuffer.spectrum, cells);
}

TEST_F (PresetMenu, StaleIndicesAreIgnoredAndConfirmationsActOnWhatTheyNamed)
{
    addUserPreset ("First", "Alpha");
    addUserPreset ("Second", "Beta");
    addUserPreset ("Third", "Gamma");
    rescan();

    // The menu was built with three presets; the list shrank before the choice arrived.
    const auto menu = editor->createPresetMenu();
    const auto answer = editor->presetMenuResultCallback (menu.choices);
    // The kept callback still knows three presets while the processor now lists two, so index 2 is
    // past the end for both the load ID and the delete ID.
    ASSERT_TRUE (user.file ("Third.json").deleteFile());
    rescan();
    answer (2002);
    answer (3002);
    EXPECT_EQ (processor->currentPresetName, "Blank Preset");
    EXPECT_TRUE (alerts.confirmations.empty());

    // A category index keeps naming the category the menu showed, "Gamma" no longer exists.
    answer (4002);
    // The name comes from the choices stored with the menu, so the box opens even though no listed
    // preset has that category. Confirming it then finds nothing to delete.
    ASSERT_EQ (alerts.confirmations.size(), 1u);
    EXPECT_TRUE (alerts.confirmations[0].text.contains ("'Gamma'"));
    alerts.confirmations[0].answer (true);
    EXPECT_EQ (userNames(), juce::StringArray ({ "First", "Second" }));

    // The box asked about "Second"; meanwhile a rescan put "First" at its index.
    answer (3001);
    answer (4001);
    ASSERT_EQ (alerts.confirmations.size(), 3u);
    // New times rearrange the list: Zero gets the oldest, Second keeps 1700000002000 and First
    // becomes the newest. The box opened for "Second" has to delete that preset by name, whatever
    // the order is now.
    ASSERT_TRUE (user.file ("First.json").setLastModificationTime (juce::Time (1800000000000)));
    addUserPreset ("Zero", "Beta", "Zero.json");
    ASSERT_TRUE (user.file ("Zero.json").setLastModificationTime (juce::Time (1600000000000)));
    rescan();
    ASSERT_EQ (userNames(), juce::StringArray ({ "Zero", "Second", "First" }));
    alerts.confirmations[1].answer (true);
    EXPECT_EQ (userNames(), juce::StringArray ({ "Zero", "First" }));

    // The category box deletes every preset of "Beta" the list holds when it is answered.
    alerts.confirmations[2].answer (true);
    // "Zero" joined "Beta" after the box had opened and is deleted all the same; "First" belongs
    // to "Alpha" and stays.
    EXPECT_EQ (userNames(), juce::StringArray ({ "First" }));
}

TEST_F (PresetMenu, AnswersArrivingAfterTheWindowClosedDoNothing)
{
    const auto file = addUserPreset ("Safe", "Keys");
    rescan();

    const auto menu = editor->createPresetMenu();
    const auto answer = editor->presetMenuResultCallback (menu.choices);
    choose (3000);
    choose (4000);
    ASSERT_EQ (alerts.confirmations.size(), 2u);

    closeEditor();
    // Covers the save item and one ID from each numbered section, all of which would have found an
    // entry while the window was open.
    for (const auto id : { 1, 1000, 2000, 3000, 4000 })
        answer (id);
    alerts.confirmations[0].answer (true);
    alerts.confirmations[1].answer (true);
    // Gives anything posted by those answers the chance to run before the state is checked.
    pallastra::test::deliverPendingMessages();

    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (processor->currentPresetName, "Blank Preset");
    EXPECT_EQ (alerts.confirmations.size(), 2u);
}
}  // namespace
