// The frames of the worker protocol: read back whole whatever pieces the
// stream arrives in, malformed headers refused, progress read back as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "worker/protocol.h"

namespace {

namespace worker = velmora::worker;

// Feeds `stream` to a reader in pieces of at most `piece` bytes, as space()
// asks; the frames read, or nothing once the reader refuses the stream.
std::optional<std::vector<worker::Frame>> readAll(const std::string& stream, std::size_t piece) {
  worker::FrameReader reader;
  std::vector<worker::Frame> frames;
  std::size_t at = 0;
  // Each pass copies the least of the room space() offers, the piece size and the bytes left; with
  // piece 7 and 3 bytes left, it copies 3.
  while (at < stream.size()) {
    const std::span<char> space = reader.space();
    const std::size_t n = std::min({space.size(), piece, stream.size() - at});
    std::copy_n(stream.data() + at, n, space.data());
    at += n;
    // A refusal ends the read with nullopt, which is what the malformed-header test checks for.
    if (!reader.advance(n)) return std::nullopt;
    if (reader.hasFrame()) frames.push_back(reader.take());
  }
  // Frames are still returned when the stream stops inside a frame, but the test is marked failed.
  EXPECT_TRUE(reader.atBoundary());
  return frames;
}

TEST(Protocol, FramesReadBackInAnyPieces) {
  const std::vector<worker::Frame> sent = {
      {"radicand", " 1,5 "},
      {"run", ""},
      {"root", std::string(100000, '7') + "1"},
      {"fraction-digits", "100000"},
      {"failed", "Out of memory.\nwith a line break"},
  };
  std::string stream;
  for (const worker::Frame& f : sent) stream += worker::frameHeader(f.name, f.payload.size()) + f.payload;
  // A piece of 1 splits every header byte by byte, 7 cuts across header and payload edges, and the
  // whole size lets space() alone set the cuts.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, stream.size()}) {
    SCOPED_TRACE(piece);
    const auto frames = readAll(stream, piece);
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames->size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ((*frames)[i].name, sent[i].name);
      EXPECT_EQ((*frames)[i].payload, sent[i].payload);
    }
  }
}

TEST(Protocol, MalformedHeadersAreRefused) {
  const std::vector<std::string> headers = {
      "root\n",    "root x\n",  " 5\n",     "Root 1\n", "root -1\n", "root 1 2\n",
      "root 1x\n", "ro_ot 1\n", "root \n", std::string(70, 'a') + " 1\n"};
  for (const std::string& header : headers) {
    SCOPED_TRACE(header);
    // One payload byte follows each header, so a header that was accepted would leave the reader
    // with something to return; only a refusal yields the empty result.
    EXPECT_FALSE(readAll(header + "0", 1));
  }
}

TEST(Protocol, ProgressReadsBackAsWritten) {
  const velmora::engine::Progress sent{123456789012, 999999999, 0.283471};
  const auto read = worker::readProgress(worker::progressText(sent));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->digits, sent.digits);
  EXPECT_EQ(read->precision, sent.precision);
  EXPECT_DOUBLE_EQ(read->work, sent.work);
  // The work fraction is written as whole millionths (1.0 becomes 1000000), so 0.283471 reads back
  // exactly; text above 1000000, negative or with a decimal point is refused.
  EXPECT_EQ(worker::progressText({0, 10, 1.0}), "0 10 1000000");

  for (const char* text : {"", "1 2", "1 2 3 4", "1 2 1000001", "1 2 -1", "a 2 3", "1  2 3",
                           "1 2 0.5"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(worker::readProgress(text));
  }
}

}  // namespace
