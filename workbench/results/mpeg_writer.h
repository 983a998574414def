// The MPEG-1 movie of an animation: the pictures the player hands over, in
// display order, coded into a video stream file ("mpg.mpg" by default)
// at 25 pictures per second, groups of 12 pictures with two B pictures
// between reference pictures, square pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The picture size of a window dimension: cut down to a multiple of 8.
constexpr int mpegPictureSize(int windowSize) { return windowSize - windowSize % 8; }

// Begins a movie of `pictures` pictures of width x height (multiples of 8,
// at least 8 and at most 4088) at `bitRate` bits per second: creates the
// file `path`, writes the sequence header and the user data "MPEG". False
// when the size is out of range or the file cannot be created.
bool mpegStart(int pictures, int width, int height, double bitRate, const std::string& path = "mpg.mpg");

// Codes picture i from the raw (P6) PPM file baseName + ".ppm" of the current
// folder. A picture of another size is cropped or padded with black at its
// right and bottom edges. False when no movie is begun or the file cannot be
// read.
bool mpegEncodeFrame(int picture, const std::string& baseName);

// Codes picture i from 8-bit RGB pixels, rows from the top. What the coder
// gives goes to the disk at once; false when it cannot be written (the movie
// is then broken and mpegFinish fails too).
bool mpegEncodePixels(int picture, const uint8_t* rgb, int width, int height);

// Writes the remaining pictures and the sequence end code and closes the file.
// False when the movie in the file is not complete.
bool mpegFinish();

// Reads a raw PPM (P6, maximum value 255). False when it is not one.
bool readPpmFile(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height);
