// A call: its SIP dialog when there was one, its legs (one a direction,
// the caller's first) and what was found in it, all on one time axis. A
// lone RTP stream, or two paired without signalling, is a call of one or
// two legs without a dialog; so are a recording's channels. Every
// program reads its calls in this one form.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "media/call/finding.h"
#include "media/call/leg.h"
#include "media/call/verdict.h"
#include "media/sip/sip_dialog.h"

struct Call {
  std::optional<SipDialog> dialog;  // none: RTP without signalling, or a recording
  // The parties: the dialog's From and To; of streams without a dialog,
  // the first stream's source and destination.
  std::string from;
  std::string to;
  std::string state;  // the dialog's; "RTP only" of paired streams; empty otherwise
  double start = 0.0;  // capture time of its first message, or of its first packet without a dialog
  double end = 0.0;    // of its end: BYE, CANCEL, a final failure, else its last message or packet
  // The time axis: the capture time at its 0 (the first message, or the
  // first packet where media came before the signalling), and its span to
  // the last message or packet.
  double origin = 0.0;
  double seconds = 0.0;
  double skipped = 0.0;  // of the axis, before the stretch shown (StretchOf)
  std::vector<Leg> legs;
  std::vector<Finding> findings;  // in time order, once found
  CallVerdict verdict;            // of its findings, once found

  bool signalled() const { return dialog.has_value(); }
  double duration() const { return end - start; }
  // A capture time on the axis of the stretch shown.
  double AxisTime(double captureSeconds) const { return captureSeconds - origin - skipped; }
  // How many legs have a stream.
  std::size_t streams() const;
};

// A party of a call as a leg's name calls it: the display name of a From
// or To header, else its address's user part, else the whole header.
std::string PartyName(const std::string& header);

// Names a call's legs as its report shows them: the caller's to the
// callee's first, a side's further streams numbered from 2.
void NameLegs(Call* call);

// A leg of `stream`, numbered `number` among its capture's streams (from
// 1), on `side`; its payload types named by `names` (the receiving side's
// offer) where given.
Leg LegOfStream(const CaptureStream& stream, std::size_t number, int side,
                const std::map<int, std::string>* names = nullptr);

// Places the call's axis (from its first message, or its first packet
// where media came first, to its last message or packet, and no further
// back than its start) and each leg on it where its first packet came.
void PlaceLegs(Call* call);

// A lone stream, numbered `number` among its capture's: a call of one leg.
Call CallOfStream(const CaptureStream& stream, std::size_t number);

// The call as a stretch of it shows it, `start` seconds into its axis and
// `duration` long (below 0: to its end): each leg's offset, its audio
// skipped and kept, and the axis's span.
Call StretchOf(Call call, double start, double duration);
