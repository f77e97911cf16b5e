// The E-model of ITU-T G.107 for the listening quality of one direction of
// a call: the transmission rating R = Ro - Is - Id - Ie,eff + A and the
// estimated mean opinion score MOS-CQE it maps to.
//
// References (G.107, 06/2015 edition; the 2011 edition numbers alike):
//   7.1   R = Ro - Is - Id - Ie,eff + A
//   7.2   Ro, the basic signal-to-noise ratio, from the noise sources No
//   7.3   Is, the simultaneous impairments: Iolr, Ist and Iq
//   7.4   Id, the delay impairments: talker echo Idte, listener echo Idle
//         and absolute delay Idd (with the default mT = 100 ms, sT = 1)
//   7.5   Ie,eff = Ie + (95 - Ie) Ppl / (Ppl / BurstR + Bpl), and BurstR of
//         a two-state Markov loss model, 1 / (p + q)
//   7.7   the default values, which give R = 93.2
//   Annex B  MOS-CQE from R
// The codecs' Ie and Bpl are the provisional planning values of ITU-T
// G.113 Appendix I (11/2007 edition).
//
// Limits: the model is a planning tool, used here as an estimate from
// measured figures. It rates narrowband (300-3400 Hz) telephony only. It
// takes the listening side of one direction: nothing here measures echo,
// loudness ratings, room noise or sidetone, so those stay at G.107's
// defaults (echo as on a connection whose echo is well controlled, TELR
// 65 dB). Loss enters only as a rate and a burst ratio, not as where in
// the call it fell; the delay is the one-way mouth-to-ear delay, of which a
// capture sees only the part at the receiver.
#pragma once

#include <cstdint>
#include <string>

#include "media/call/quality_estimate.h"

// Every input of the model, at its G.107 default (7.7).
struct EModelInput {
  double sendLoudness = 8.0;       // SLR, dB
  double receiveLoudness = 2.0;    // RLR, dB
  double sidetoneMasking = 15.0;   // STMR, dB
  double listenerSidetone = 18.0;  // LSTR, dB
  double sendD = 3.0;              // Ds, D-value of the telephone's send side
  double receiveD = 3.0;           // Dr, of its receive side
  double talkerEchoLoudness = 65.0;  // TELR, dB
  double listenerEchoPath = 110.0;   // WEPL, weighted echo path loss, dB
  double echoDelayMs = 0.0;        // T, mean one-way delay of the echo path
  double roundTripMs = 0.0;        // Tr, round-trip delay in a 4-wire loop
  double absoluteDelayMs = 0.0;    // Ta, one-way mouth-to-ear delay
  double quantisingUnits = 1.0;    // qdu
  double equipment = 0.0;          // Ie, the codec's equipment impairment
  double robustness = 4.3;         // Bpl, packet-loss robustness (G.711's without concealment)
  double lossPercent = 0.0;        // Ppl, packets lost, in per cent
  double burstRatio = 1.0;         // BurstR; 1 for random loss
  double circuitNoise = -70.0;     // Nc, dBm0p
  double receiveNoiseFloor = -64.0;  // Nfor, dBmp
  double sendRoomNoise = 35.0;     // Ps, dB(A)
  double receiveRoomNoise = 35.0;  // Pr, dB(A)
  double advantage = 0.0;          // A
};

// The rating and its parts.
struct EModelRating {
  double ro = 0.0;     // basic signal-to-noise ratio
  double is = 0.0;     // simultaneous impairments
  double id = 0.0;     // delay impairments
  double ieEff = 0.0;  // effective equipment impairment
  double r = 0.0;      // Ro - Is - Id - Ie,eff + A
};

EModelRating RateTransmission(const EModelInput& input);

// Ie,eff of a codec of impairment `ie` and robustness `bpl` under
// `lossPercent` % of packets lost with burst ratio `burstRatio` (7.5).
double EffectiveEquipmentImpairment(double ie, double bpl, double lossPercent, double burstRatio);

// The absolute-delay part of Id, Idd, for a one-way delay in ms (7.4).
double AbsoluteDelayImpairment(double delayMs);

// MOS-CQE from R (Annex B): 1 below 0, 4.5 above 100, the cubic between.
double MosFromRating(double r);

// BurstR from an observed loss pattern, by the two-state Markov model of
// 7.5: of `expected` packets, `lost` were lost in `bursts` runs of
// consecutive losses. p, the chance of a loss after a packet that came, is
// bursts / (expected - lost); q, of a packet coming after a loss, bursts /
// lost; BurstR = 1 / (p + q). 1 (random) when nothing was lost or nothing
// came. Below 1 for losses spread more evenly than random ones.
double BurstRatio(std::uint64_t expected, std::uint64_t lost, std::uint64_t bursts);

// A codec's impairment figures from G.113 Appendix I.
struct CodecImpairment {
  std::string name;
  double ie = 0.0;   // equipment impairment, no loss
  double bpl = 0.0;  // packet-loss robustness, random loss
};

// G.711 with the packet-loss concealment of G.711 Appendix I: Ie 0, Bpl
// 25.1.
CodecImpairment G711WithConcealment();
// G.711 with lost packets played as silence: Ie 0, Bpl 4.3.
CodecImpairment G711WithoutConcealment();

// The one-way delay Ta taken for a leg: the packet's duration (the sender
// fills a packet before sending it), the receiver's jitter buffer, and
// whatever network delay is known (a capture at one point sees none).
double OneWayDelayMs(double packetMs, double jitterBufferMs, double networkMs);

// G.107 at its defaults but for the codec, the loss and the delay, with
// the echo path's delays paired to it as G.107 pairs them (T = Ta,
// Tr = 2 Ta).
QualityEstimate EstimateQuality(const CodecImpairment& codec, double lossPercent, double burstRatio,
                                double delayMs);
