// The painters of the production's pictures, one group per file. Each returns the picture at the
// size it is stored in the archive; the "_256" companions are shrunk from these.
#pragma once

#include "Raster.h"

#include <string>

// Surfaces: PicturesGround.cpp
Image PaintGround1(); // close ground under the mushrooms: moss, soil, needles
Image PaintGround2(); // close ground under the flower: grass and clover
Image PaintGround3(); // the wide meadow, stretched once over the whole terrain
Image PaintStone();
Image PaintWall(); // the corridor wall, stretched 8:1 on screen

// Wood and fibres: PicturesWood.cpp
Image PaintWood();      // the poles
Image PaintBark();      // the stump's side
Image PaintWoodRings(); // the stump's top
Image PaintHouseWall(); // the house's boards, also its roof
Image PaintHouseRoof(); // the mushroom stems

// Plants: PicturesPlants.cpp
Image PaintMushroom();
Image PaintFlower(); // on opaque pure red, the colour key
Image PaintLeaf();
Image PaintBladeOfGrass();
Image PaintPlant();

// Billboard trees 1 to 3: PicturesTrees.cpp
Image PaintTree(int Kind);

// The crow on the wire, frames 1 to 26, black on the white colour key: PicturesCrow.cpp
Image PaintCrow(int Frame);

// Film dust 1 to 4 and the scratch, dark on the white colour key: PicturesFilm.cpp
Image PaintDust(int Kind);
Image PaintScratch();

// Lettering on paper: PicturesLettering.cpp
// The title art at any size; its letters are squeezed by LetterXScale for a picture that is
// stretched horizontally on screen (3/4 for the square title on a 4:3 screen, 1 for the logo).
Image PaintTitle(int Width, int Height, float LetterXScale);
Image PaintCredit(const std::string& Role); // "code", "idea" or "music", each with the group's name
Image PaintSigil();
