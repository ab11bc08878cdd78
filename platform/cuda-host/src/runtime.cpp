// Placeholder until the stand-in runtime lands.
namespace cudahost {
int placeholder() { return 0; }
}
