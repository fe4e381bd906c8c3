/*
 * Records, during construction, which objects, sets and random seeds have names, and writes them
 * to a JSON file describing the built scene. Registrations replace by name, so each name appears
 * once. TJson is a small ordered tree: objects keep their keys in insertion order, and numbers are
 * stored as ready-made text. SceneDump gathers part one's objects, sets, terrain heights and
 * spots, then DumpPartTwo's data, then the seeds. RunSceneDump loads the show headless and writes
 * that tree before shutting down. Named objects and sets are held by pointer, so a dump must
 * happen while they still exist.
 */
#include "production/SceneDump.h"

#include "production/JsonNumber.h"

#include "bass/BassPlatform.h"
#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "engine/kreGlobals.h"
#include "models/kreModells.h"
#include "production/Quenmere.h"
#include "production/qmGlobals.h"
#include "production/qmPart1.h"
#include "production/qmPart2.h"
#include "production/qmSetup.h"
#include "win32/Platform.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

// ---- What construction names -------------------------------------------------------------------

namespace {

// The pointers are not owned here; ClearDumpNames forgets them, and every dump reads through them.
std::vector<TDumpedObject> Objects;
std::vector<TDumpedSet> Sets;
std::vector<std::pair<std::string, std::uint32_t>> Seeds;

// The search is linear by Name. A repeated name overwrites the entry in place and keeps its first
// position, so the dump lists names in first-registration order.
template <typename T>
void Replace(std::vector<T>& List, T Entry) {
    const auto Found =
        std::find_if(List.begin(), List.end(), [&](const T& E) { return E.Name == Entry.Name; });
    if (Found == List.end())
        List.push_back(std::move(Entry));
    else
        *Found = std::move(Entry);
}

} // namespace

// Object may be null; DumpPartOne leaves such names out.
void NameDumpedObject(const std::string& Name, const TcvnObject* Object, const std::string& Generator,
                      const std::string& Texture) {
    Replace(Objects, TDumpedObject{Name, Object, Generator, Texture});
}

void NameDumpedSet(const std::string& Name, const TcvnObjectSet* Set) {
    Replace(Sets, TDumpedSet{Name, Set});
}

// Stores the global RandomSeed as it stands at this call, under Builder; a later call for the same
// builder overwrites it.
void RecordRandomSeed(const std::string& Builder) {
    const auto Found =
        std::find_if(Seeds.begin(), Seeds.end(), [&](const auto& E) { return E.first == Builder; });
    if (Found == Seeds.end())
        Seeds.emplace_back(Builder, RandomSeed);
    else
        Found->second = RandomSeed;
}

void ClearDumpNames() {
    Objects.clear();
    Sets.clear();
    Seeds.clear();
}

const std::vector<TDumpedObject>& DumpedObjects() {
    return Objects;
}
const std::vector<TDumpedSet>& DumpedSets() {
    return Sets;
}

// ---- JSON --------------------------------------------------------------------------------------

namespace {

// Integer constructors use this template; the double and float overloads below are exact
// non-template matches, so floating values go through ShortestNumberText instead.
template <typename T>
std::string NumberText(T Value) {
    char Buffer[64];
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    return std::string(Buffer, Result.ptr);
}
std::string NumberText(double Value) { return ShortestNumberText(Value); }
std::string NumberText(float Value) { return ShortestNumberText(Value); }

} // namespace

TJson::TJson(bool Value) : Kind(TKind::Bool), BoolValue(Value) {}
// Floats are written in their shortest exact form, so the dump shows what the program holds.
TJson::TJson(double Value)
    : Kind(std::isfinite(Value) ? TKind::Number : TKind::Null), Scalar(NumberText(Value)) {}
// A non-finite value becomes Null, which Write prints as null, keeping the output valid JSON.
TJson::TJson(float Value)
    : Kind(std::isfinite(Value) ? TKind::Number : TKind::Null), Scalar(NumberText(Value)) {}
TJson::TJson(int Value) : Kind(TKind::Number), Scalar(NumberText(Value)) {}
TJson::TJson(unsigned Value) : Kind(TKind::Number), Scalar(NumberText(Value)) {}
TJson::TJson(long Value) : Kind(TKind::Number), Scalar(NumberText(Value)) {}
TJson::TJson(unsigned long Value) : Kind(TKind::Number), Scalar(NumberText(Value)) {}
TJson::TJson(const char* Value) : Kind(TKind::String), Scalar(Value) {}
TJson::TJson(std::string Value) : Kind(TKind::String), Scalar(std::move(Value)) {}

TJson TJson::Array() {
    TJson Value;
    Value.Kind = TKind::Array;
    return Value;
}

TJson TJson::Object() {
    TJson Value;
    Value.Kind = TKind::Object;
    return Value;
}

// Any non-object value is first replaced by an empty object, discarding what it held. Keys and
// Items are parallel, index for index. A returned reference stays usable only until another key is
// added to the same object, because Items may reallocate.
TJson& TJson::operator[](const std::string& Key) {
    if (Kind != TKind::Object) *this = Object();
    const auto Found = std::find(Keys.begin(), Keys.end(), Key);
    if (Found != Keys.end()) return Items[static_cast<std::size_t>(Found - Keys.begin())];
    Keys.push_back(Key);
    Items.emplace_back();
    return Items.back();
}

// As with operator[], a value that is not an array is reset to an empty one before the push.
void TJson::Push(TJson Value) {
    if (Kind != TKind::Array) *this = Array();
    Items.push_back(std::move(Value));
}

namespace {

void WriteString(std::string& Out, const std::string& Text) {
    Out += '"';
    for (const char c : Text) {
        switch (c) {
        case '"':
            Out += "\\\"";
            break;
        case '\\':
            Out += "\\\\";
            break;
        case '\n':
            Out += "\\n";
            break;
        case '\t':
            Out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char Escape[8];
                std::snprintf(Escape, sizeof Escape, "\\u%04x", static_cast<unsigned>(c));
                Out += Escape;
            } else {
                Out += c;
            }
        }
    }
    Out += '"';
}

} // namespace

// Arrays stay on one line, while each object member starts a new line. For example, {"a":[1,2]} is
// written as {, newline, "a":[1,2], newline, }; an empty object is written as { newline }.
void TJson::Write(std::string& Out) const {
    switch (Kind) {
    case TKind::Null:
        Out += "null";
        break;
    case TKind::Bool:
        Out += BoolValue ? "true" : "false";
        break;
    case TKind::Number:
        Out += Scalar;
        break;
    case TKind::String:
        WriteString(Out, Scalar);
        break;
    case TKind::Array:
        Out += '[';
        for (std::size_t i = 0; i < Items.size(); ++i) {
            if (i) Out += ',';
            Items[i].Write(Out);
        }
        Out += ']';
        break;
    case TKind::Object:
        Out += '{';
        for (std::size_t i = 0; i < Items.size(); ++i) {
            if (i) Out += ',';
            Out += '\n';
            WriteString(Out, Keys[i]);
            Out += ':';
            Items[i].Write(Out);
        }
        Out += "\n}";
        break;
    }
}

std::string TJson::Text() const {
    std::string Out;
    Write(Out);
    Out += '\n';
    return Out;
}

// ---- Part one's scene --------------------------------------------------------------------------

namespace {

TJson Vector(const D3DXVECTOR3& V) {
    TJson Out = TJson::Array();
    Out.Push(V.x);
    Out.Push(V.y);
    Out.Push(V.z);
    return Out;
}

// The vertex count is the buffer's byte size over the stride, so 1200 bytes at stride 24 gives 50.
// The answer is 0 without a buffer, with a stride of zero or less, or when GetDesc fails.
std::int32_t VerticesOf(const TcvnObject& Object) {
    if (!Object.VertexBuffer || Object.VertexStride <= 0) return 0;
    D3DVERTEXBUFFER_DESC Desc{};
    if (FAILED(Object.VertexBuffer->GetDesc(&Desc))) return 0;
    return static_cast<std::int32_t>(Desc.Size / static_cast<UINT>(Object.VertexStride));
}

TJson ObjectJson(const TDumpedObject& Named) {
    // Callers pass only entries with a non-null Object.
    const TcvnObject& O = *Named.Object;
    TJson Out = TJson::Object();
    Out["Generator"] = Named.Generator;
    Out["Shape"] = static_cast<int>(O.Shape);
    Out["Param1"] = O.Param1;
    Out["Param2"] = O.Param2;
    Out["Param3"] = O.Param3;
    Out["Param4"] = O.Param4;
    Out["Param5"] = O.Param5;
    Out["Param6"] = O.Param6;
    Out["Align"] = static_cast<int>(O.Align);
    Out["Capped"] = O.Capped;
    Out["Half"] = O.Half;
    Out["StretchTexture"] = O.StretchTexture;
    Out["Transparent"] = O.Transparent;
    Out["Textured"] = O.Textured;
    Out["CullMode"] = static_cast<unsigned>(O.CullMode);
    // An object registered without a texture name shows null rather than an empty string.
    Out["Texture"] = Named.Texture.empty() ? TJson() : TJson(Named.Texture);
    // Only the diffuse colour's r, g and b go into the dump; its alpha is left out.
    Out["MaterialDiffuse"] = Vector({O.Material.Diffuse.r, O.Material.Diffuse.g, O.Material.Diffuse.b});
    Out["Position"] = Vector(O.Position);
    Out["Rotation"] = Vector(O.Rotation);
    Out["LocalPosition"] = Vector(O.LocalPosition);
    Out["VertexCount"] = VerticesOf(O);
    Out["PrimitiveCount"] = O.PrimitiveCount;
    return Out;
}

// Answers the first name registered for the pointer, or "?" for a member that was never named.
std::string NameOf(const TcvnObject* Object) {
    for (const TDumpedObject& Named : Objects)
        if (Named.Object == Object) return Named.Name;
    return "?";
}

TJson SetJson(const TcvnObjectSet& Set) {
    TJson Out = TJson::Object();
    TJson Members = TJson::Array();
    for (const TcvnObject* Member : Set.Items)
        Members.Push(NameOf(Member));
    Out["Members"] = std::move(Members);
    Out["Position"] = Vector(Set.Position);
    Out["Rotation"] = Vector(Set.Rotation);
    return Out;
}

// The terrain's heights as built (after the smoothing along X): rows j = 0 … B, each the
// heights of k = 0 … A.
TJson GroundHeights(const TcvnObject* Ground) {
    // A null ground, one without a buffer, or a failed Lock gives an empty array. Vertices are
    // read row-major, with W = A + 1 per row. For example, A = 2 and B = 1 reads indices 0 to 5;
    // if only 5 vertices exist, the last height is null.
    TJson Rows = TJson::Array();
    if (!Ground || !Ground->VertexBuffer) return Rows;
    const std::int32_t A = Nearest(Ground->Param3);
    const std::int32_t B = Nearest(Ground->Param4);
    const std::int32_t W = A + 1;
    void* Data = nullptr;
    if (FAILED(Ground->VertexBuffer->Lock(0, 0, &Data, 0))) return Rows;
    const auto* Vertices = static_cast<const TModelVertex*>(Data);
    const std::int32_t Count = VerticesOf(*Ground);
    for (std::int32_t j = 0; j <= B; ++j) {
        TJson Row = TJson::Array();
        for (std::int32_t k = 0; k <= A; ++k) {
            const std::int32_t Index = j * W + k;
            Row.Push(Index < Count ? TJson(Vertices[Index].Y) : TJson());
        }
        Rows.Push(std::move(Row));
    }
    // The buffer is unlocked only on the path that locked it; the early returns above never lock.
    Ground->VertexBuffer->Unlock();
    return Rows;
}

} // namespace

void DumpPartOne(TJson& Root) {
    TJson& ObjectsJson = Root["objects"];
    // Assigning a fresh object means a second dump into the same root does not merge with the
    // first one's entries.
    ObjectsJson = TJson::Object();
    for (const TDumpedObject& Named : Objects)
        if (Named.Object) ObjectsJson[Named.Name] = ObjectJson(Named);
    TJson& SetsJson = Root["sets"];
    SetsJson = TJson::Object();
    for (const TDumpedSet& Named : Sets)
        if (Named.Set) SetsJson[Named.Name] = SetJson(*Named.Set);

    Root["CloseGroundHeights"] = GroundHeights(CloseGround.get());
    Root["WideGroundHeights"] = GroundHeights(WideGround.get());

    TJson Plants = TJson::Array();
    // Spots 1 to 30 are written; index 0 is not.
    for (std::size_t i = 1; i <= 30; ++i) {
        TJson Spot = TJson::Object();
        Spot["X"] = PlantSpots[i].X;
        Spot["Yaw"] = PlantSpots[i].Yaw;
        Spot["Z"] = PlantSpots[i].Z;
        Plants.Push(std::move(Spot));
    }
    Root["PlantSpots"] = std::move(Plants);

    TJson Trees = TJson::Array();
    for (std::size_t s = 1; s <= 30; ++s) {
        TJson Spot = TJson::Object();
        Spot["X"] = TreeSpots[s].X;
        Spot["Y"] = TreeSpots[s].Y;
        Spot["Z"] = TreeSpots[s].Z;
        Spot["Tilt"] = TreeSpots[s].Tilt;
        Spot["MaxTilt"] = TreeSpots[s].MaxTilt;
        Trees.Push(std::move(Spot));
    }
    Root["TreeSpots"] = std::move(Trees);
    // Without a tree quad, the height is null.
    Root["TreeQuadHeight"] = TreeQuad ? TJson(TreeQuad->Param2) : TJson();
}

TJson SceneDump() {
    TJson Root = TJson::Object();
    DumpPartOne(Root);
    DumpPartTwo(Root);
    // The seeds come last, after both parts, so the key order is part one, part two, RandomSeed.
    TJson& SeedsJson = Root["RandomSeed"];
    SeedsJson = TJson::Object();
    for (const auto& [Builder, Seed] : Seeds)
        SeedsJson[Builder] = static_cast<unsigned>(Seed);
    return Root;
}

bool WriteSceneDump(const std::string& Path) {
    // The whole text is built before the file is opened, so nothing is created until the dump
    // exists in memory.
    const std::string Text = SceneDump().Text();
    std::FILE* File = std::fopen(Path.c_str(), "w");
    if (!File) return false;
    const bool Written = std::fwrite(Text.data(), 1, Text.size(), File) == Text.size();
    // A failed write's errno is kept across fclose, so the caller's strerror reports the write
    // failure. A failed close alone leaves fclose's errno.
    const int SavedErrno = errno;
    const bool Closed = std::fclose(File) == 0;
    if (!Written) errno = SavedErrno;
    return Written && Closed;
}

int RunSceneDump(const std::string& Path) {
    // Headless on the virtual clock: nothing is shown and the load's one-second pause takes no
    // time; the layout is the same as the show's, which builds in the same order.
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    platform::SetClockMode(platform::ClockMode::Virtual);
    platform::SetAudioOutput(platform::AudioOutput::Deviceless);
    // A setup the viewer left ends the run with exit code 0 and no file.
    if (!RunSetup()) return 0;

    int ExitCode = 0;
    try {
        // The engine is built with the same arguments as in RunQuenmere, so LoadAll builds the
        // same layout.
        Engine = std::make_unique<TkreEngine>(nullptr, ScreenWidth, ScreenHeight, ScreenRefreshRate, true,
                                              "Quenmere", PartOneUpdate, PartOneRender, FullScreen, true,
                                              true, Shadows, VSync, true, MultiSampleType, 0);
        if (!Engine->Success) {
            std::fprintf(stderr, "quenmere: %s\n", Engine->ErrorText.c_str());
            ExitCode = 1;
        } else {
            LoadAll();
            if (!WriteSceneDump(Path)) {
                std::fprintf(stderr, "quenmere: %s: %s\n", Path.c_str(), std::strerror(errno));
                ExitCode = 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quenmere: %s\n", e.what());
        ExitCode = 1;
    }
    // Shutdown runs after the dump on every path, including engine failure and exceptions, so the
    // named pointers are still valid while the dump is written.
    ShutdownQuenmere();
    return ExitCode;
}
