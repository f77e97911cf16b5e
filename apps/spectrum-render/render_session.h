// One run of spectrum-render over one input: an analyzer on two software
// windows fed the input block by block as a live host would feed it, the
// same frames analysed again for the report, and the pictures written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/spectrum-render/call_audio.h"
#include "apps/spectrum-render/picture_set.h"
#include "apps/spectrum-render/render_options.h"
#include "media/audio/audio_stream.h"
#include "media/call/call.h"

// Frames the live views need before they show anything.
constexpr std::uint64_t kWarmUpFrames = 9;

// An item's figures, those of its first leg that has audio, and what is
// said of it.
struct RenderSummary {
  AudioLevels levels;
  double seconds = 0.0;        // of every sample; of an item of several legs, to the end of its last
  std::string report;          // the report picture's path
  std::string warning;         // e.g. that the input was truncated
  std::string heading;         // a call's parties, said before its audio's form
  std::vector<std::string> findingLines;  // the call's findings, each as a person reads it
};

// What stopped a run.
enum class RenderFailure { None, Input, Output, Signal };

// What a call of a capture says of itself beyond its audio: its header
// lines and the moments of its signalling, on the item's axis, which
// spans the call's.
struct ItemMark {
  double at = 0.0;
  std::string label;
};
struct ItemFacts {
  std::vector<std::string> header;
  std::vector<ItemMark> marks;
};

// Renders the legs of the call together, each on its own analyzer and
// windows fed its audio in step, and makes its pictures: NAME_report.png,
// NAME_contact.png (every leg's views), the views NAME_spectrum.png and
// NAME_level.png of an item of one leg or NAME_legN_... of each leg of an
// item of several, and with the options' records the thumbnail
// NAME_thumb.png. Each leg is given its levels and what its audio held,
// and the call its findings (on the item's axis, from the stretch's
// start). The pictures are left in *pictures to take their names when it
// is committed, with the record beside them; frame pictures are taken
// back unless it is. On failure returns Input (the audio could not be
// read to its end), Output (a picture could not be written) or Signal (a
// stop signal came), with a one-line reason; nothing of the item is then
// left written.
RenderFailure RenderCall(Call& call, CallAudio& audio, const std::string& name, const RenderOptions& options,
                         const ItemFacts* facts, RenderSummary* summary, PictureSet* pictures, std::string* error);

// Renders one stream as a one-leg item and commits its pictures; fails as
// RenderCall does.
RenderFailure RenderStream(AudioStream& stream, const std::string& name, const RenderOptions& options,
                           RenderSummary* summary, std::string* error);

// Renders a call of a capture without media (its signalling alone: no
// G.711 stream) into NAME_report.png, with the thumbnail when the options
// keep records: its title and facts, its SIP messages as lines with their
// times, its findings of the dialog (signalling, holds) and their verdict.
// Fails as RenderCall does (Output or
// Signal).
RenderFailure RenderSignalling(Call& call, const std::string& name, const RenderOptions& options,
                               const ItemFacts& facts, RenderSummary* summary, PictureSet* pictures,
                               std::string* error);

// What a call rendered from its signalling alone is: "SIP only: no media
// captured", or "SIP only: no G.711 stream" when its streams are of other
// codecs.
std::string SignallingForm(const Call& call);

// The summary line of a call rendered from its signalling alone.
std::string SignallingSummaryLine(const std::string& name, const RenderSummary& summary, const Call& call);

// Commits the item's pictures, failing as Output, or as Signal when a stop
// signal came.
RenderFailure CommitPictures(PictureSet& pictures, std::string* error);

// The options that shape an item's pictures and figures and differ from
// the defaults, as their options in a fixed order: a kept record made
// with others is not the item's.
std::string RenderedSettings(const RenderOptions& options);

// The stem of a leg's pictures: the item's own for a one-leg item, a leg
// number after it (NAME_legN) for the legs of a call or a stereo file.
std::string LegStem(const std::string& stem, std::size_t legs, std::size_t leg);

// What the report and the summary say of a stream whose capture kept only
// its packets' headers.
std::string UncapturedNote(const CaptureStream& stream);

// A level (full scale 1.0) in dBFS; minus infinity for silence.
double Dbfs(double level);

// What the call's verdict says: "good", or "broken: one-way audio at
// 0:12.3 (bob → alice)", the deciding finding's kind, time and leg.
std::string VerdictAccount(const Call& call);

// The summary as one line: the item's form and figures, its verdict, its
// findings in brief and its report's path.
std::string SummaryLine(const std::string& name, const AudioStream& stream, const RenderSummary& summary,
                        const Call& call);
