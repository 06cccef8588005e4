// fiffgen: writes a synthetic raw FIFF recording for demos, tests and
// benchmarks: 306 MEG channels (204 planar gradiometers, 102 magnetometers),
// EEG channels, one stimulus channel, and 16-bit data buffers of one second
// each. Every channel carries its own offset and frequency, so a wrong channel
// order or byte order shows at once.
//
//   fiffgen [--seconds N | --bytes N] [--eeg N] [--sfreq HZ] OUTPUT.fif
//   fiffgen --help        the options and their defaults
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class TWriter {
 public:
  explicit TWriter(const char* path) : FOut(std::fopen(path, "wb")), FPath(path) {
    if (FOut == nullptr) Fail("cannot create");
  }
  ~TWriter() {
    if (FOut != nullptr && std::fclose(FOut) != 0) Fail("cannot close");
  }

  void Tag(int32_t kind, int32_t type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> head;
    Be32(head, kind);
    Be32(head, type);
    Be32(head, static_cast<int32_t>(data.size()));
    Be32(head, 0);
    Put(head);
    Put(data);
  }
  void IntTag(int32_t kind, int32_t v) {
    std::vector<uint8_t> d;
    Be32(d, v);
    Tag(kind, 3, d);
  }
  void FloatTag(int32_t kind, float v) {
    std::vector<uint8_t> d;
    BeFloat(d, v);
    Tag(kind, 4, d);
  }
  void TextTag(int32_t kind, const std::string& s) { Tag(kind, 10, std::vector<uint8_t>(s.begin(), s.end())); }

  static void Be32(std::vector<uint8_t>& d, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int s = 24; s >= 0; s -= 8) d.push_back(static_cast<uint8_t>(u >> s));
  }
  static void BeFloat(std::vector<uint8_t>& d, float v) {
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    Be32(d, bits);
  }

 private:
  void Put(const std::vector<uint8_t>& bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), FOut) != bytes.size()) Fail("cannot write");
  }
  [[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fiffgen: %s %s: %s\n", what, FPath.c_str(), std::strerror(errno));
    std::exit(1);
  }
  std::FILE* FOut;
  std::string FPath;
};

struct TChannel {
  std::string Name;
  int32_t Kind, Coil;
  float Range, Cal;
};

std::vector<TChannel> MakeChannels(int eeg) {
  std::vector<TChannel> chans;
  for (int k = 0; k < 102; ++k) {
    char base[16];
    std::snprintf(base, sizeof base, "MEG %02d%d", k / 4 + 1, k % 4 + 1);
    chans.push_back({std::string(base) + "3", 1, 3012, 1.0f, 1.627e-12f});
    chans.push_back({std::string(base) + "2", 1, 3012, 1.0f, 1.627e-12f});
    chans.push_back({std::string(base) + "1", 1, 3022, 1.0f, 1.2e-14f});
  }
  for (int k = 1; k <= eeg; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "EEG %03d", k);
    chans.push_back({name, 2, 1, 1.0f, 1.0e-7f});
  }
  chans.push_back({"STI 014", 3, 0, 1.0f, 1.0f});
  return chans;
}

int16_t Sample(const TChannel& ch, int c, int64_t s, double sfreq) {
  const double t = static_cast<double>(s) / sfreq;
  if (ch.Kind == 3) return static_cast<int16_t>(s % 500 < 5 ? 1 + (s / 500) % 5 : 0);
  const double freq = 1.0 + c % 17;
  const double amp = ch.Kind == 2 ? 800.0 : 2000.0;
  // Offsets differ per channel and their byte pairs differ too.
  return static_cast<int16_t>(std::lround(10.0 * (c + 1) + amp * std::sin(2 * M_PI * freq * t)));
}

constexpr double kDefaultSeconds = 10;
constexpr int kDefaultEeg = 60;
constexpr double kDefaultSFreq = 1000;

constexpr const char* kUsage = "usage: fiffgen [--seconds N | --bytes N] [--eeg N] [--sfreq HZ] OUTPUT.fif\n";

void PrintHelp() {
  std::printf("%s", kUsage);
  std::printf(
      "\n"
      "Writes a synthetic raw FIFF recording to OUTPUT.fif: 306 MEG channels (204 planar\n"
      "gradiometers, 102 magnetometers), the EEG channels and one stimulus channel, in\n"
      "16-bit data buffers of one second each.\n"
      "\n"
      "  --seconds N   length in seconds, rounded up to whole buffers (default %g)\n"
      "  --bytes N     instead of a length: at least N bytes of file, in whole buffers\n"
      "  --eeg N       number of EEG channels (default %d)\n"
      "  --sfreq HZ    sampling frequency in Hz (default %g)\n"
      "  --help        this text\n",
      kDefaultSeconds, kDefaultEeg, kDefaultSFreq);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = kDefaultSeconds;
  long long bytes = -1;
  int eeg = kDefaultEeg;
  auto sfreq = static_cast<float>(kDefaultSFreq);
  const char* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "fiffgen: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      PrintHelp();
      return 0;
    }
    if (a == "--seconds") seconds = std::atof(value());
    else if (a == "--bytes") bytes = std::atoll(value());
    else if (a == "--eeg") eeg = std::atoi(value());
    else if (a == "--sfreq") sfreq = static_cast<float>(std::atof(value()));
    else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "fiffgen: unknown option %s\n%sTry 'fiffgen --help' for the defaults.\n", a.c_str(),
                   kUsage);
      return 2;
    } else out = argv[i];
  }
  if (out == nullptr || sfreq <= 0 || eeg < 0) {
    std::fprintf(stderr, "%sTry 'fiffgen --help' for the defaults.\n", kUsage);
    return 2;
  }
  const std::vector<TChannel> chans = MakeChannels(eeg);
  const int nchan = static_cast<int>(chans.size());
  const auto per_buffer = static_cast<int64_t>(std::lround(sfreq));  // one second per buffer
  const int64_t buffer_tag = 16 + per_buffer * nchan * 2;

  TWriter w(out);
  std::vector<uint8_t> id;
  TWriter::Be32(id, 0x00010003);  // version 1.3
  TWriter::Be32(id, 0x0001A2B3);
  TWriter::Be32(id, 0x00C4D5E6);
  TWriter::Be32(id, 1098330000 - 32400);
  TWriter::Be32(id, 0);
  w.Tag(100, 31, id);
  w.IntTag(104, 100);  // block start: measurement
  w.IntTag(104, 101);  // block start: measurement information
  w.IntTag(200, nchan);
  w.FloatTag(201, sfreq);
  w.FloatTag(219, 330.0f);
  w.FloatTag(223, 0.1f);
  w.IntTag(204, 1098330000 - 32400);
  w.TextTag(212, "operator");
  for (int c = 0; c < nchan; ++c) {
    const TChannel& ch = chans[static_cast<size_t>(c)];
    std::vector<uint8_t> d;
    TWriter::Be32(d, c + 1);
    TWriter::Be32(d, c + 1);
    TWriter::Be32(d, ch.Kind);
    TWriter::BeFloat(d, ch.Range);
    TWriter::BeFloat(d, ch.Cal);
    TWriter::Be32(d, ch.Coil);
    for (int j = 0; j < 12; ++j) TWriter::BeFloat(d, 0.01f * static_cast<float>((c * 7 + j) % 13) - 0.06f);
    TWriter::Be32(d, 0);
    TWriter::Be32(d, 0);
    std::string name = ch.Name;
    name.resize(16, '\0');
    d.insert(d.end(), name.begin(), name.end());
    w.Tag(203, 30, d);
  }
  w.IntTag(105, 101);
  w.IntTag(104, 102);  // block start: raw data

  int64_t buffers = static_cast<int64_t>(std::ceil(seconds));
  if (bytes >= 0) {
    const int64_t header = 16 + 20 + 3 * 20 + 20 * 6 + 24 + nchan * 112;
    buffers = std::max<int64_t>(1, (bytes - header + buffer_tag - 1) / buffer_tag);
  }
  std::vector<uint8_t> data;
  for (int64_t b = 0; b < buffers; ++b) {
    data.clear();
    data.reserve(static_cast<size_t>(per_buffer * nchan * 2));
    for (int64_t s = 0; s < per_buffer; ++s) {
      for (int c = 0; c < nchan; ++c) {
        const auto v = static_cast<uint16_t>(Sample(chans[static_cast<size_t>(c)], c, b * per_buffer + s, sfreq));
        data.push_back(static_cast<uint8_t>(v >> 8));
        data.push_back(static_cast<uint8_t>(v));
      }
    }
    w.Tag(300, 2, data);
  }
  w.IntTag(105, 102);
  w.IntTag(105, 100);
  return 0;
}
