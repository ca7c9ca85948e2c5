#!/bin/bash
# Emulated internet links between a stream host and its joiners, in namespaces of our own:
#   ${P}h eth0 10.77.0.1  --\
#   ${P}c1 eth0 10.77.0.11 --- bridge br0 in ${P}n (each line: port l_NAME)
#   ${P}cK eth0 10.77.0.1K --/
# A line with delay runs through a user-space wire: l_NAME and tap a_NAME on bridge d_NAME, a
# vde hub on a_NAME, wirefilter between the hub and tap b_NAME, b_NAME on br0.
# usage: link_bed.sh up N | down
#        link_bed.sh delay NAME MS JITTER      (each way; NAME is h or cK)
#        link_bed.sh rate NAME up|down KBIT    (token bucket, like a router's queue)
#        link_bed.sh loss NAME PERCENT         (each way)
#        link_bed.sh dead NAME on|off          (everything to and from NAME dropped)
#        link_bed.sh drop-port PORT            (SYNs to the host's PORT dropped)
#        link_bed.sh run NAME OUT PROGRAM [ARGS...]  (in NAME's namespace, output to OUT)
#   env: P (unique prefix, at most 8 characters), DIR (working folder, absolute)
#   --out FILE first sends the script's own output to FILE.
set -u
if [ "${1:-}" = --out ]; then
  exec >"$2" 2>&1
  shift 2
fi
P=${P:?} DIR=${DIR:?}
NET=${P}n

address() {  # address NAME
  case $1 in
    h) echo 10.77.0.1 ;;
    c*) echo 10.77.0.$((10 + ${1#c})) ;;
  esac
}

names() { echo h; seq -f 'c%g' 1 "$(cat "$DIR/clients")"; }
namespaces() {
  echo $NET
  [ -f "$DIR/clients" ] && for n in $(names); do echo ${P}$n; done
}

up() {
  mkdir -p "$DIR" && echo "$1" >"$DIR/clients" || return 1
  ip netns add $NET && ip -n $NET link set lo up || return 1
  ip -n $NET link add br0 type bridge && ip -n $NET link set br0 up || return 1
  local n
  for n in $(names); do
    ip netns add ${P}$n && ip -n ${P}$n link set lo up || return 1
    ip -n $NET link add l_$n type veth peer name eth0 netns ${P}$n || return 1
    ip -n $NET link set l_$n master br0 up || return 1
    ip -n ${P}$n addr add "$(address $n)/24" dev eth0 && ip -n ${P}$n link set eth0 up || return 1
  done
  for n in $(names); do
    [ $n = h ] || ip netns exec ${P}$n ping -q -c 1 -W 2 "$(address h)" >/dev/null || return 1
  done
}

delay() {  # delay NAME MS JITTER
  local n=$1 sock=$DIR/vde_$1
  ip -n $NET link add d_$n type bridge && ip -n $NET link set d_$n up || return 1
  ip -n $NET tuntap add a_$n mode tap && ip -n $NET tuntap add b_$n mode tap || return 1
  ip -n $NET link set l_$n nomaster && ip -n $NET link set l_$n master d_$n || return 1
  ip -n $NET link set a_$n master d_$n up && ip -n $NET link set b_$n master br0 up || return 1
  ip netns exec $NET vde_switch --daemon --hub --tap a_$n --sock "$sock" \
    --pidfile "$sock.pid" </dev/null >"$sock.log" 2>&1 || return 1
  # wirefilter reads commands from stdin and ends at its end: feed it one that never ends. The
  # shell leads its own process group, so the group's id is the one to end it by.
  ip netns exec $NET setsid -f sh -c "echo \$\$ >'$sock.wire.pid'; \
    sleep infinity | wirefilter -v '$sock:tap://b_$n' -d $2+$3" </dev/null >"$sock.wire.log" 2>&1
  local peer
  [ $n = h ] && peer=c1 || peer=h
  # Ready when a packet crosses the new wire.
  for _ in $(seq 50); do
    ip netns exec ${P}$n ping -q -c 1 -W 1 "$(address $peer)" >/dev/null 2>&1 && return 0
  done
  cat "$sock.log" "$sock.wire.log"
  return 1
}

rate() {  # rate NAME up|down KBIT
  local ns=${P}$1 dev=eth0
  [ "$2" = down ] && ns=$NET dev=l_$1
  ip netns exec $ns tc qdisc replace dev $dev root tbf rate "$3kbit" burst 16kb latency 100ms
}

loss() {  # loss NAME PERCENT
  ip netns exec $NET nft -f - <<NFT
table bridge loss_$1 {
  chain forward {
    type filter hook forward priority 0; policy accept;
    iifname "l_$1" numgen random mod 100 < $2 drop
    oifname "l_$1" numgen random mod 100 < $2 drop
  }
}
NFT
}

dead() {  # dead NAME on|off
  if [ "$2" = off ]; then
    ip netns exec $NET nft delete table bridge dead_$1
    return
  fi
  ip netns exec $NET nft -f - <<NFT
table bridge dead_$1 {
  chain forward {
    type filter hook forward priority -10; policy accept;
    iifname "l_$1" drop
    oifname "l_$1" drop
  }
}
NFT
}

drop_port() {  # drop-port PORT
  ip netns exec $NET nft -f - <<NFT
table bridge port_$1 {
  chain forward {
    type filter hook forward priority -10; policy accept;
    ip daddr $(address h) tcp dport $1 tcp flags & (syn | ack) == syn drop
  }
}
NFT
}

stop_pid() {  # stop_pid FILE [group]: ends the process (or its group) the file names
  local pid
  pid=$(cat "$1" 2>/dev/null) && [ -n "$pid" ] || return 0
  if [ "${2:-}" = group ]; then kill -- "-$pid" 2>/dev/null; else kill "$pid" 2>/dev/null; fi
  for _ in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  rm -f "$1"
}

down() {
  local f n
  # What still runs in our namespaces was started by this bed.
  for n in $(namespaces); do ip netns pids $n 2>/dev/null; done | xargs -r kill -9 2>/dev/null
  for f in "$DIR"/vde_*.wire.pid; do [ -e "$f" ] && stop_pid "$f" group; done
  for f in "$DIR"/vde_*.pid; do [ -e "$f" ] && stop_pid "$f"; done
  # Deleting the namespaces deletes every link, tap and bridge in them.
  for n in $(namespaces); do ip netns del $n 2>/dev/null; done
  return 0
}

case "${1:-}" in
  up)
    trap 'down; exit 1' INT TERM
    up "${2:?}" || { down; exit 1; }
    ;;
  down) down ;;
  delay) delay "${2:?}" "${3:?}" "${4:?}" ;;
  rate) rate "${2:?}" "${3:?}" "${4:?}" ;;
  loss) loss "${2:?}" "${3:?}" ;;
  dead) dead "${2:?}" "${3:?}" ;;
  drop-port) drop_port "${2:?}" ;;
  run)
    ns=${P}${2:?} out=${3:?}
    shift 3
    exec ip netns exec "$ns" "$@" >"$out" 2>&1
    ;;
  *)
    sed -n '2,15p' "$0"
    exit 2
    ;;
esac
