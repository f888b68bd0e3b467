/*
 * Turns a read list's word and contact keys into planned exchanges. Keys are sorted and
 * deduplicated first. cover() then groups sorted keys greedily into spans no wider than one frame,
 * used directly for word kinds and for relays by their 16-contact word index. The plan ends with
 * at most one contact exchange, and the relay spans moved into it are chosen by counting frames.
 */
#include "list_plan.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "device_kinds.h"

namespace plctools {

namespace {

// Duplicates collapse, so a device asked for twice is read once.
std::vector<DeviceKey> sorted_unique(std::span<const DeviceKey> keys) {
  std::vector<DeviceKey> out(keys.begin(), keys.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

struct Span {
  int kind;
  int first;
  int last;
  std::vector<DeviceKey> members;  // what it was made for
};

// Greedy cover of sorted keys by spans of at most `width` numbers of one
// kind: the fewest spans for points on a line.
std::vector<Span> cover(const std::vector<DeviceKey>& keys, int width,
                        int (*number_of)(const DeviceKey&)) {
  std::vector<Span> spans;
  for (const DeviceKey& key : keys) {
    const int n = number_of(key);
    // Keys arrive sorted, so first is a span's smallest number. With width 24 and first 10,
    // numbers up to 33 join and 34 starts a new span, as does a change of kind.
    if (!spans.empty() && spans.back().kind == key.kind && n - spans.back().first < width) {
      spans.back().last = std::max(spans.back().last, n);
      spans.back().members.push_back(key);
      continue;
    }
    spans.push_back({key.kind, n, n, {key}});
  }
  return spans;
}

int number_itself(const DeviceKey& key) { return key.number; }

// Rounds up: 9 contacts take 2 frames, 0 take 0.
int ceil_frames(int contacts) { return (contacts + kContactsPerFrame - 1) / kContactsPerFrame; }

PlannedRead block(int kind, int first, int last) {
  PlannedRead read;
  read.kind = kind;
  read.first = first;
  // first and last are inclusive: 10..33 is 24 words.
  read.count = last - first + 1;
  return read;
}

}  // namespace

int PlannedRead::frames() const {
  if (contacts) return ceil_frames(static_cast<int>(refs.size()));
  return (count + kWordsPerFrame - 1) / kWordsPerFrame;
}

int frames_of(const std::vector<PlannedRead>& plan) {
  return std::accumulate(plan.begin(), plan.end(), 0,
                         [](int sum, const PlannedRead& read) { return sum + read.frames(); });
}

std::vector<PlannedRead> plan_list_read(std::span<const DeviceKey> words,
                                        std::span<const DeviceKey> bits, bool fewest_frames) {
  const std::vector<DeviceKey> word_keys = sorted_unique(words);
  const std::vector<DeviceKey> bit_keys = sorted_unique(bits);
  std::vector<PlannedRead> plan;

  if (!fewest_frames) {
    for (const DeviceKey& key : word_keys) plan.push_back(block(key.kind, key.number, key.number));
    for (const DeviceKey& key : bit_keys) {
      PlannedRead read;
      read.contacts = true;
      read.refs.push_back(
          {static_cast<std::int16_t>(key.kind), static_cast<std::int16_t>(key.number)});
      plan.push_back(std::move(read));
    }
    return plan;
  }

  for (const Span& span : cover(word_keys, kWordsPerFrame, number_itself)) {
    plan.push_back(block(span.kind, span.first, span.last));
  }

  // Relays that have a word form: spans of relay words, keyed by the word
  // form so that one span never mixes L and R.
  std::vector<DeviceKey> relay_keys;
  std::vector<DeviceKey> single;
  for (const DeviceKey& key : bit_keys) {
    if (word_form(key.kind) >= 0) {
      // The key keeps its contact number and only the kind becomes the word form. cover() works on
      // number >> 4, so contacts 32 and 47 share word 2.
      relay_keys.push_back({word_form(key.kind), key.number});
    } else {
      single.push_back(key);
    }
  }
  std::sort(relay_keys.begin(), relay_keys.end());
  std::vector<Span> relay_spans =
      cover(relay_keys, kWordsPerFrame, [](const DeviceKey& key) { return key.number >> 4; });

  // Moving the j spans with the fewest contacts to the single contacts: the
  // best j for the total of frames (the smallest j on a tie).
  std::vector<std::size_t> order(relay_spans.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return relay_spans[a].members.size() < relay_spans[b].members.size();
  });
  const int spans = static_cast<int>(relay_spans.size());
  int best_j = 0;
  // Each relay span counts as one frame, since it spans at most 24 words; this is the total with
  // no span moved.
  int best_frames = spans + ceil_frames(static_cast<int>(single.size()));
  int moved = static_cast<int>(single.size());
  for (int j = 1; j <= spans; ++j) {
    moved += static_cast<int>(relay_spans[order[j - 1]].members.size());
    // For example, 3 spans and 5 single contacts start at 3 + 1 = 4 frames. Moving a span of 2
    // contacts gives 2 + ceil(7/8) = 3, so j = 1 wins. The strict < keeps the smallest j on a tie.
    const int frames = spans - j + ceil_frames(moved);
    if (frames < best_frames) {
      best_frames = frames;
      best_j = j;
    }
  }
  std::vector<bool> as_contacts(relay_spans.size(), false);
  for (int j = 0; j < best_j; ++j) as_contacts[order[j]] = true;

  for (std::size_t i = 0; i < relay_spans.size(); ++i) {
    const Span& span = relay_spans[i];
    if (!as_contacts[i]) {
      plan.push_back(block(span.kind, span.first, span.last));
      continue;
    }
    for (const DeviceKey& key : span.members) {
      // Subtracting word_form(0) turns the word form back into its relay kind, which holds only
      // while L, R, Y, X map to consecutive word kinds; the number is still the contact number.
      single.push_back({key.kind - word_form(0), key.number});
    }
  }
  // All single contacts form one sorted exchange; frames() counts it as ceil(refs / 8).
  if (!single.empty()) {
    std::sort(single.begin(), single.end());
    PlannedRead read;
    read.contacts = true;
    for (const DeviceKey& key : single) {
      read.refs.push_back(
          {static_cast<std::int16_t>(key.kind), static_cast<std::int16_t>(key.number)});
    }
    plan.push_back(std::move(read));
  }
  return plan;
}

}  // namespace plctools
