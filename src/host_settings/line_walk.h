// How the reader finds the lines in its buffer.
#pragma once

// By walking the set bits of the line-feed mask, passing over the Host
// lines that change nothing; or by the plain twin of that walk, one byte at
// a time, which gives every Host line to the pass. Tests, the fuzz target
// and the cross check compare the two.
enum class LineWalk { bits, plain };
