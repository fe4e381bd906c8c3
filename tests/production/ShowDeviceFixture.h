// A headless engine on the virtual clock for the tests of the shared frame, the texture table
// and the film dust: archives built in memory and opened as the show's reader, and every global
// these units touch put back after each test.
#pragma once

#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "production/qmGlobals.h"
#include "tests/resource/TestArchive.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class ShowDeviceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The engine with a back buffer of Width × Height; Stencil turns the shadow volume on.
    void CreateEngine(int Width, int Height, bool Stencil = false);
    // The items as the archive the loaders read from (Resource, ResourceEntry).
    void OpenArchive(const std::vector<TkreResourceItem>& Items);

    IDirect3DDevice9* Device() const { return Engine->D3D->Device.Get(); }

    std::unique_ptr<TTempFile> ArchiveFile;
};

// An archive item holding Bytes, stored or compressed.
TkreResourceItem Item(const std::string& Name, std::vector<std::uint8_t> Bytes, bool Compressed = false);
