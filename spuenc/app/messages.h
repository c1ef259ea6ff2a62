#pragma once

// Everything spuenc prints, and the exit status that goes with it. A
// negative status -N reaches the shell as 256 - N.

namespace spuenc {

inline constexpr const char* USAGE_TEXT = "usage : spuenc [option] wave-file\n"
                                          "          -L Loop\n"
                                          "          -H Vag with header\n";
// --help: the usage lines above, then everything a user needs to run it.
inline constexpr const char* HELP_TEXT =
    "usage : spuenc [option] wave-file\n"
    "          -L Loop\n"
    "          -H Vag with header\n"
    "\n"
    "Encodes a 16-bit mono PCM WAV file into a VAG file (the console's 4-bit\n"
    "ADPCM sound), written beside it: sounds/voice.wav gives sounds/voice.VAG.\n"
    "\n"
    "  -L      loop: the blocks carry the loop flags\n"
    "  -H      write the 48-byte VAG header and a silent block before the sound\n"
    "  -Q      high quality: each block chosen by what the console's decoder\n"
    "          plays; the same file layout, about 7 times the processor time\n"
    "  --help  show this help\n"
    "\n"
    "Options and the file name may come in any order; only the letter after\n"
    "'-' counts (-Loop is -L). The WAV file must hold 16-bit PCM, one channel,\n"
    "with the data chunk right after the fmt chunk. ffmpeg makes one from any\n"
    "sound file:\n"
    "  ffmpeg -i in.mp3 -ac 1 -c:a pcm_s16le -fflags +bitexact -map_metadata -1 out.wav\n"
    "\n"
    "Any sound file, stereo, loops and a named output:\n"
    "  -C         convert: read any sound file (WAV of any sample format and\n"
    "             chunks, AIFF, FLAC, Ogg Vorbis/Opus, MP3), mix its channels\n"
    "             to mono and convert its rate (to 44100 Hz when it is higher)\n"
    "               spuenc -C song.flac             # writes song.VAG\n"
    "  -r RATE    the rate to convert to, 1 to 176400 Hz\n"
    "               spuenc -C -r 22050 voice.mp3\n"
    "  -o OUT     the output file (not the input itself)\n"
    "               spuenc -o sounds/jump.vag jump.wav\n"
    "  -p START[:END]  loop from input sample START until just before END\n"
    "             (default: the sound's end); without it, the first forward\n"
    "             loop of a WAV file's sampler chunk is used with -C\n"
    "               spuenc -C -H -p 44100:88200 engine.wav\n"
    "  -S         stereo: the channels interleaved in a \"VAGi\" stream file\n"
    "               spuenc -S music.flac -o music.vag\n"
    "  -I SIZE    the bytes of one channel per chunk with -S, a multiple of\n"
    "             16 up to 1048576 (default 4096)\n"
    "               spuenc -S -I 2048 music.flac\n"
    "-r, -S and -p read the input as -C does. A loop pads the start with up\n"
    "to 27 samples of silence so that it starts on a block, and ends the\n"
    "file with the block that holds its end (make its length a multiple of\n"
    "28 samples, or that block repeats its first samples). -S always writes\n"
    "its header; -L and the file's loop do not apply to it, -p is refused.\n"
    "\n"
    "Exit status: 0 written; 255 no file named or unknown option; 254 file not\n"
    "found; 253 not a WAV file; 252 not PCM; 251 not mono; 250 not 16-bit; 249\n"
    "no data chunk; 248 output cannot be created; 247 output could not be\n"
    "written (an old file is kept); 246 input could not be read; 245 the output\n"
    "would replace the input itself (a WAV file named x.VAG); 244 the data\n"
    "chunk (with -C, the sound) holds no sample; 243 the sample rate is 0 or\n"
    "above 176400 Hz; 242 not a sound file that can be read; 241 the loop does\n"
    "not lie within the sound; 240 the interleave is not a multiple of 16 from\n"
    "16 to 1048576. Whenever the status is not 0, nothing is written.\n";
inline constexpr const char* MSG_BAD_OPTION = "Error in parameter specification\n";
inline constexpr const char* MSG_NOT_FOUND = "The file %s was not found!\n";
inline constexpr const char* MSG_NOT_WAV = "Not a WAV file!\n";
inline constexpr const char* MSG_NOT_PCM = "Not a PCM file!\n";
inline constexpr const char* MSG_NOT_MONO = "Only mono data can be used\n";
inline constexpr const char* MSG_NOT_16BIT = "Only 16bit PCM can be used!\n";
inline constexpr const char* MSG_NO_DATA = "no data chunk \n";
inline constexpr const char* MSG_CANNOT_CREATE = "Error creating output file!\n";
inline constexpr const char* MSG_WRITE_FAILED = "Error writing output file!\n";
inline constexpr const char* MSG_READ_FAILED = "Error reading the file %s!\n";
inline constexpr const char* MSG_SAME_FILE = "The output file %s is the input file!\n";
inline constexpr const char* MSG_NO_SAMPLES = "The data chunk holds no sample: nothing to encode!\n";
// %s is the rate the file gives.
inline constexpr const char* MSG_BAD_RATE =
    "The sample rate %s Hz cannot be used: the console plays 1 to 176400 Hz!\n";
// After a refusal of the input's form without -C.
inline constexpr const char* MSG_CONVERT_HINT = "use -C to convert it\n";
// %s is the path, then the sound file library's reason.
inline constexpr const char* MSG_NOT_SOUND = "The file %s cannot be read as sound: %s\n";
inline constexpr const char* MSG_NO_FRAMES = "The sound holds no sample: nothing to encode!\n";
// %s is the loop as START:END, then the sound's length in samples.
inline constexpr const char* MSG_BAD_LOOP = "The loop %s does not lie within the sound's %s samples!\n";
inline constexpr const char* MSG_BAD_INTERLEAVE =
    "The interleave %s cannot be used: give a multiple of 16 from 16 to 1048576 bytes!\n";
inline constexpr const char* MSG_STREAM_LOOP = "A stream (-S) cannot loop: leave out -p!\n";

enum ExitStatus : int {
  STATUS_OK = 0,
  STATUS_USAGE = -1, // also an unknown option
  STATUS_NOT_FOUND = -2,
  STATUS_NOT_WAV = -3,
  STATUS_NOT_PCM = -4,
  STATUS_NOT_MONO = -5,
  STATUS_NOT_16BIT = -6,
  STATUS_NO_DATA = -7,
  STATUS_CANNOT_CREATE = -8,
  STATUS_WRITE_FAILED = -9, // the output could not be written completely; the old file is kept
  STATUS_READ_FAILED = -10, // the samples could not be read; no output is left behind
  STATUS_SAME_FILE = -11,   // the output would replace the input (a file named x.VAG); nothing is written
  STATUS_NO_SAMPLES = -12,  // not one whole sample in the data chunk; nothing is written
  STATUS_BAD_RATE = -13,    // the sample rate is 0 or above MAX_SAMPLE_RATE; nothing is written
  STATUS_NOT_SOUND = -14,   // -C: the sound file library reads no sound from the file
  STATUS_BAD_LOOP = -15,    // the loop points do not lie within the sound
  STATUS_BAD_INTERLEAVE = -16,
};

} // namespace spuenc
