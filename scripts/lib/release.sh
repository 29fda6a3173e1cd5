# The Release build of the programs, for scripts/run and scripts/screenshot.
# Sourced.
#   tamvex_build_release ROOT   configures and builds tamvex-manager,
#                               tamvex-cli and tamvex-drum; sets
#                               tamvex_release to the build folder
#                               ($TAMVEX_RUN_BUILD, default ROOT/build/release)

tamvex_build_release() {
  local root=$1
  tamvex_release=${TAMVEX_RUN_BUILD:-$root/build/release}
  cmake -S "$root" -B "$tamvex_release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$tamvex_release" --target tamvex-manager tamvex-cli tamvex-drum
}
