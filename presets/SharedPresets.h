#pragma once

#include "presets/SynthPreset.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace pallastra
{
// A list of preset records that are shared, never changed once made. It reads like a vector of
// SynthPreset: indexing and iteration give the records themselves.
class SharedPresetList
{
public:
    using Record = std::shared_ptr<const SynthPreset>;

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = SynthPreset;
        using difference_type = std::ptrdiff_t;
        using pointer = const SynthPreset*;
        using reference = const SynthPreset&;

        explicit const_iterator (std::vector<Record>::const_iterator position) noexcept : it (position) {}
        reference operator*() const noexcept { return **it; }
        pointer operator->() const noexcept { return it->get(); }
        const_iterator& operator++() noexcept
        {
            ++it;
            return *this;
        }
        bool operator== (const const_iterator& other) const noexcept { return it == other.it; }
        bool operator!= (const const_iterator& other) const noexcept { return it != other.it; }

    private:
        std::vector<Record>::const_iterator it;
    };

    size_t size() const noexcept { return records.size(); }
    bool empty() const noexcept { return records.empty(); }
    const SynthPreset& operator[] (size_t i) const noexcept { return *records[i]; }
    const Record& record (size_t i) const noexcept { return records[i]; }
    const_iterator begin() const noexcept { return const_iterator (records.begin()); }
    const_iterator end() const noexcept { return const_iterator (records.end()); }

    void reserve (size_t count) { records.reserve (count); }
    void clear() noexcept { records.clear(); }
    void push_back (Record record)
    {
        jassert (record != nullptr);
        records.push_back (std::move (record));
    }

private:
    std::vector<Record> records;
};
}  // namespace pallastra

namespace pallastra::presetlists
{
// The record the user list holds for a preset file (an empty category reads "User"), or
// nothing when the file does not read as a preset. A host opening a project with many
// instances would otherwise read and keep the same folder once per instance, so the records
// are shared process-wide: while any instance holds the record of a file, another one asking
// for the same file gets that record, unless the file changed since (its size, its times or,
// where the system has them, its identity on disk differ). A record no instance holds is
// forgotten. Any thread.
SharedPresetList::Record readUserPreset (const juce::File& file);

// The record readUserPreset would make of a file holding these bytes, or nothing when they do
// not read as a preset. For bytes about to be written into the folder (a pack entry).
SharedPresetList::Record readUserPresetBytes (const void* data, size_t size);

// Tells the shared records that this file was just written with the bytes this record was read
// from, so that the next scan lists the record without reading the file again, as long as the
// caller holds it until then.
void rememberUserPreset (const juce::File& file, const SharedPresetList::Record& record);
}  // namespace pallastra::presetlists
