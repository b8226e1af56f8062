#include "SharedPresets.h"

#include "presets/PresetFormat.h"

#include <mutex>
#include <string>
#include <unordered_map>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/stat.h>
#endif

namespace pallastra::presetlists
{
namespace
{
// What tells one state of a file from another without reading it. The framework gives
// modification times in whole seconds on Linux, and a preset saved twice within a second
// keeps its size when only values change, so where the system has them the times are taken
// to the nanosecond, with the file's identity (a save replaces the file with a new one).
struct FileStamp
{
    juce::int64 size = -1;
    juce::int64 modified = 0;
    juce::int64 changed = 0;
    juce::int64 identity = 0;

    bool operator== (const FileStamp& other) const noexcept
    {
        return size == other.size && modified == other.modified && changed == other.changed && identity == other.identity;
    }
};

FileStamp stampOf (const juce::File& file)
{
    FileStamp stamp;
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return stamp;
    const auto nanoseconds = [] (const timespec& t) { return static_cast<juce::int64> (t.tv_sec) * 1000000000 + t.tv_nsec; };
    stamp.size = static_cast<juce::int64> (info.st_size);
    stamp.identity = static_cast<juce::int64> (info.st_ino);
 #if JUCE_MAC
    stamp.modified = nanoseconds (info.st_mtimespec);
    stamp.changed = nanoseconds (info.st_ctimespec);
 #else
    stamp.modified = nanoseconds (info.st_mtim);
    stamp.changed = nanoseconds (info.st_ctim);
 #endif
#else
    stamp.size = file.getSize();
    stamp.modified = file.getLastModificationTime().toMilliseconds();
    stamp.changed = file.getCreationTime().toMilliseconds();
#endif
    return stamp;
}

// The records the instances of this process hold, by file path. Entries keep no record alive:
// when no instance holds it any more the memory goes, and its entry is swept away later.
class RecordCache
{
public:
    using Record = SharedPresetList::Record;

    Record find (const std::string& path, const FileStamp& stamp)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = entries.find (path);
        return found != entries.end() && found->second.stamp == stamp ? found->second.record.lock() : nullptr;
    }

    // Remembers a record just read; when another thread read the same file meanwhile, its
    // record is the one shared.
    Record keep (const std::string& path, const FileStamp& stamp, Record record)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto& entry = entries[path];
        if (entry.stamp == stamp)
            if (auto earlier = entry.record.lock())
                return earlier;
        entry = { stamp, record };
        sweepIfLarge();
        return record;
    }

private:
    struct Entry
    {
        FileStamp stamp;
        std::weak_ptr<const SynthPreset> record;
    };

    // Sweeps each time the table doubled, so it stays within twice the records held.
    void sweepIfLarge()
    {
        if (entries.size() < sweepAt)
            return;
        for (auto it = entries.begin(); it != entries.end();)
            it = it->second.record.expired() ? entries.erase (it) : std::next (it);
        sweepAt = std::max (minimumSweep, 2 * entries.size());
    }

    static constexpr size_t minimumSweep = 256;
    std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
    size_t sweepAt = minimumSweep;
};

RecordCache& recordCache()
{
    static RecordCache cache;
    return cache;
}
}  // namespace

namespace
{
// The user list's record of a preset read by `read`: an empty category reads "User".
template <typename Read>
SharedPresetList::Record userRecord (Read&& read)
{
    auto preset = std::make_shared<SynthPreset>();
    if (! read (*preset))
        return nullptr;
    if (preset->category.isEmpty())
        preset->category = "User";
    return preset;
}
}  // namespace

SharedPresetList::Record readUserPreset (const juce::File& file)
{
    // The stamp is taken before the file is read: a change while it is read shows next time.
    const auto stamp = stampOf (file);
    const auto path = file.getFullPathName().toStdString();
    auto& cache = recordCache();
    if (auto known = cache.find (path, stamp))
        return known;

    auto record = userRecord ([&file] (SynthPreset& preset) { return presetformat::readPresetFile (file, preset); });
    if (record == nullptr || stamp.size < 0)
        return record;  // a file the system would not describe is not remembered
    return cache.keep (path, stamp, std::move (record));
}

SharedPresetList::Record readUserPresetBytes (const void* data, size_t size)
{
    return userRecord ([data, size] (SynthPreset& preset) { return presetformat::readPresetData (data, size, preset); });
}

void rememberUserPreset (const juce::File& file, const SharedPresetList::Record& record)
{
    if (const auto stamp = stampOf (file); record != nullptr && stamp.size >= 0)
        (void) recordCache().keep (file.getFullPathName().toStdString(), stamp, record);
}
}  // namespace pallastra::presetlists
