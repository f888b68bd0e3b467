// plcsim: the simulated PLC as a program of its own (see usage()).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plcsim/command_line.h"
#include "plcsim/simulator.h"

namespace {

constexpr std::size_t kFramesKeptInMemory = 1024;

int fail(const std::string& message, bool show_usage) {
  std::cerr << "plcsim: " << message << "\n";
  if (show_usage) std::cerr << "\n" << plcsim::usage();
  return 2;
}

// Written under another name and renamed, so a reader never sees half a line.
bool write_ready_file(const std::filesystem::path& path, const std::string& line) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << line << "\n";
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto command_line = plcsim::parse_command_line(args);
  if (!command_line) return fail(command_line.error().message, true);
  if (command_line->help) {
    std::cout << plcsim::usage();
    return 0;
  }

  plcsim::SimulatorOptions options = command_line->simulator;
  if (command_line->link) {
    options.link_slot = command_line->link->slot;
    options.link_first_key = command_line->link->first_key;
    options.link_second_key = command_line->link->second_key;
  }
  plcsim::Simulator simulator(options);
  plcsim::apply_model_options(*command_line, simulator.model());

  for (const auto& text : command_line->faults) {
    if (auto ok = simulator.faults().add_text(text); !ok) return fail(ok.error().message, false);
  }
  for (const auto& text : command_line->dial_answers) {
    if (auto ok = simulator.modem().dial_script().add_text(text); !ok) {
      return fail(ok.error().message, false);
    }
  }
  for (const auto& text : command_line->responses) {
    if (auto ok = simulator.responder().add_answer(text); !ok) return fail(ok.error().message, false);
  }
  simulator.responder().set_echo(command_line->echo);
  if (!command_line->responses.empty()) simulator.responder().set_on(true);
  if (command_line->faults_file) {
    std::ifstream in(*command_line->faults_file, std::ios::binary);
    if (!in) return fail("cannot read " + command_line->faults_file->string(), false);
    std::ostringstream text;
    text << in.rdbuf();
    if (auto ok = simulator.faults().add_text(text.str()); !ok) return fail(ok.error().message, false);
  }

  if (command_line->network_file) {
    std::ifstream in(*command_line->network_file, std::ios::binary);
    if (!in) return fail("cannot read " + command_line->network_file->string(), false);
    std::ostringstream text;
    text << in.rdbuf();
    auto plan = plcsim::parse_network_text(text.str());
    if (!plan) return fail(plan.error().message, false);
    simulator.model().set_network(std::move(*plan));
  }

  // Nothing reads this process's frames from memory: the file log is their
  // record, and a simulator left running for days stays small.
  simulator.frame_log().set_capacity(kFramesKeptInMemory);
  std::ofstream log_file;
  if (command_line->log_file) {
    log_file.open(*command_line->log_file, std::ios::binary | std::ios::app);
    if (!log_file) return fail("cannot write " + command_line->log_file->string(), false);
    // Every line is flushed at once, so that a test reading the file sees
    // each frame as soon as it has been handled.
    simulator.frame_log().set_listener([&log_file](const plcsim::LogEntry& entry) {
      log_file << plcsim::format_log_line(entry);
      log_file.flush();
    });
  }

  if (auto started = simulator.start(); !started) return fail(started.error().message, false);

  std::string line;
  auto add = [&line](const std::string& word) { line += (line.empty() ? "" : " ") + word; };
  if (options.pty) add(simulator.pty_path().string());
  if (options.tcp_server) add(options.tcp_server->host + ":" + std::to_string(simulator.tcp_port()));
  if (options.tcp_client) add(options.tcp_client->host + ":" + std::to_string(options.tcp_client->port));
  if (options.link_slot) add("slot-" + std::to_string(*options.link_slot));
  if (options.image_device) {
    add(options.image_device->host + ":" + std::to_string(simulator.image_device_port()));
  }
  if (options.board) add(options.board->string());
  // A parent that asked for a ready file reads the line there; standard
  // output is then its own and stays quiet.
  if (command_line->ready_file) {
    if (!write_ready_file(*command_line->ready_file, line)) {
      return fail("cannot write " + command_line->ready_file->string(), false);
    }
  } else {
    std::cout << line << std::endl;
  }

  // Serves until killed; the link's close message ends it too. A counted
  // word goes up once a second meanwhile.
  using Clock = std::chrono::steady_clock;
  Clock::time_point next_count = Clock::now() + std::chrono::seconds(1);
  while (!simulator.close_requested()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!command_line->count || Clock::now() < next_count) continue;
    next_count += std::chrono::seconds(1);
    const plcsim::CountedWord& counted = *command_line->count;
    plcsim::PlcModel& model = simulator.model();
    const std::uint16_t word = model.word(plcsim::kCountedStation, counted.area, counted.address);
    model.set_word(plcsim::kCountedStation, counted.area, counted.address, static_cast<std::uint16_t>(word + 1));
  }
  simulator.stop();
  return 0;
}
