# Sourced by run-example.sh and kill-loop.sh: a run's own world for the
# programs of a build, a wait for a condition, and the simulator as COM1.

# make_world RUN BIN NAMESPACE PROGRAM...: folders and named objects in RUN
# and an install folder with the message files and PROGRAMs of BIN linked,
# in force for every program started afterwards.
make_world() {
  local run=$1 bin=$2 namespace=$3
  shift 3
  mkdir -p "$run/install" "$run/objects"
  for name in plcsim_models.txt English Japanese P_EANOTH.MSG P_JANOTH.MSG P_EQNET.MSG P_JQNET.MSG "$@"; do
    ln -s "$bin/$name" "$run/install/$name"
  done
  export PLCSUITE_ROOT=$run
  export PLCSUITE_RUNTIME_DIR=$run/objects
  export PLCSUITE_INSTALL_DIR=$run/install
  export PLCSUITE_NS=$namespace
}

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# start_simulator RUN: the simulator of RUN's install folder on a
# pseudo-terminal, counting DT0 up once a second, as COM1 (PLCSUITE_COM1);
# its process in sim_pid. False when it did not get ready.
start_simulator() {
  local run=$1
  "$run/install/plcsim" --pty --count DT0 --ready-file "$run/plcsim.ready" >"$run/plcsim.log" 2>&1 &
  sim_pid=$!
  wait_for 100 test -s "$run/plcsim.ready" || return 1
  PLCSUITE_COM1=$(cat "$run/plcsim.ready")
  export PLCSUITE_COM1
}
