// The scene dump (--dump-scene): everything the show builds, written as one JSON object, so
// that whoever works on the layout can see and compare it without running the show.
//
// Construction tells the dump what it builds: the name of the global that holds each object
// and set, the texture global each object shows, and the random generator's state after each
// builder. Recording costs a few strings per object, once, at load time.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TcvnObject;
class TcvnObjectSet;

struct TDumpedObject {
    std::string Name; // the global, e.g. "MushroomCaps[1]"
    const TcvnObject* Object = nullptr;
    std::string Generator; // "BuildSphere", … or the procedure that filled the buffer itself
    std::string Texture;   // the texture global it shows, e.g. "TexMushroom"; empty if none
};

struct TDumpedSet {
    std::string Name;
    const TcvnObjectSet* Set = nullptr;
};

// Names an object or a set for the dump. Naming the same name again replaces the entry, so a
// second construction in one process dumps the same as the first.
void NameDumpedObject(const std::string& Name, const TcvnObject* Object, const std::string& Generator,
                      const std::string& Texture);
void NameDumpedSet(const std::string& Name, const TcvnObjectSet* Set);
// Keeps the generator's state after the builder Name has run ("BuildTrees", "InitTiles", …).
void RecordRandomSeed(const std::string& Builder);
// Forgets everything named and recorded (construction starts with it).
void ClearDumpNames();

const std::vector<TDumpedObject>& DumpedObjects();
const std::vector<TDumpedSet>& DumpedSets();

// ---- Writing ---------------------------------------------------------------------------------

// A JSON value, as much of JSON as the dump needs. Objects keep their keys in insertion order.
class TJson {
public:
    TJson() = default; // null
    TJson(bool Value);
    TJson(double Value);
    TJson(float Value);
    TJson(int Value);
    TJson(unsigned Value);
    TJson(long Value);
    TJson(unsigned long Value);
    TJson(const char* Value);
    TJson(std::string Value);
    static TJson Array();
    static TJson Object();

    // On an object: the member Key, created (null) if absent.
    TJson& operator[](const std::string& Key);
    // On an array: appends.
    void Push(TJson Value);

    std::string Text() const;

private:
    enum class TKind { Null, Bool, Number, String, Array, Object };
    void Write(std::string& Out) const;

    TKind Kind = TKind::Null;
    bool BoolValue = false;
    std::string Scalar; // the number as written, or the string's text
    std::vector<TJson> Items;
    std::vector<std::string> Keys; // for objects, parallel to Items
};

// Adds part one's scene to Root: "objects", "sets", the ground heights, the plant and tree
// spots, "TreeQuadHeight" and "RandomSeed".
void DumpPartOne(TJson& Root);

// The whole built scene as one JSON object (every part's dump, in show order).
TJson SceneDump();

// Writes SceneDump() to Path; false (and errno set) when the file cannot be written.
bool WriteSceneDump(const std::string& Path);

// --dump-scene: creates the engine headless on the virtual clock, loads everything as the show
// does, writes the dump to Path and shuts down. Answers the exit code: 0 when written, 1 when
// the engine could not start or the file could not be written (a message on stderr).
int RunSceneDump(const std::string& Path);
