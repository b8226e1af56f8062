/*
 * Opens the editor once the base has set up the processor; a test may close it early or reopen it,
 * since closing clears the pointer and a second close does nothing.
 */
#pragma once

#include "ProcessorFixture.h"
#include "editor/PluginEditor.h"

namespace pallastra::test
{
// A prepared processor with its editor open, closed again as a plug-in wrapper closes it.
class EditorFixture : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        openEditor();
    }

    void TearDown() override { closeEditor(); }

    void openEditor()
    {
        editor = dynamic_cast<HalvornAudioProcessorEditor*> (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;
        // The processor is told while the editor still exists, because the framework expects its
        // active editor to be cleared before the editor's destructor runs.
        processor->editorBeingDeleted (editor);
        delete editor;
        editor = nullptr;
    }

    float raw (Param p) const { return processor->params.raw (p); }
    void hostSets (Param p, float plain) const { processor->params.setAndNotify (p, plain); }

    HalvornAudioProcessorEditor* editor = nullptr;
};
}  // namespace pallastra::test
