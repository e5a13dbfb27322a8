# Sourced: start_private_xvfb starts Xvfb on a free display number (-displayfd lets Xvfb pick one and tell
# it, so parallel runs never collide), exports DISPLAY and sets XVFB_PID.
start_private_xvfb() {
  local fifo number
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  read -r number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$number"
}
