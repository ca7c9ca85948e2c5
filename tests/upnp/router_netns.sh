#!/bin/bash
# A home network in namespaces with a real UPnP router (miniupnpd, nftables backend):
#   ${P}pc  eth0 192.168.77.10 \
#                               bridge lan0 192.168.77.1 (${P}rt, miniupnpd) wan0 11.0.0.2 -- ${P}wan eth0 11.0.0.1
#   ${P}pc2 eth0 192.168.77.11 /
# The WAN address must look public, or the daemon maps nothing; the WAN side has no route out.
# usage: router_netns.sh up|down|stop-daemon|block-http|silence pcp|all|rules OUT|
#                        run NS OUT PROGRAM [ARGS...]
#   env: P (unique prefix, at most 8 characters), DIR (working folder), IGDV1 (1: describe as IGD:1),
#        UPNP and NATPMP (yes|no: the daemon answers UPnP, and NAT-PMP with PCP), MIN_LIFETIME
#        (the shortest PCP lifetime it grants, seconds), IPV6 (yes: the LAN also has the
#        prefix 2a02:77::/64, the PCs 2a02:77::10 and ::11 routing by the router's fe80::1, and
#        the daemon opens its IPv6 firewall)
set -u
P=${P:?} DIR=${DIR:?}
IGDV1=${IGDV1:-0} UPNP=${UPNP:-yes} NATPMP=${NATPMP:-no} MIN_LIFETIME=${MIN_LIFETIME:-120}
IPV6=${IPV6:-no}
HTTP_PORT=5555

up() {
  mkdir -p "$DIR" && rm -f "$DIR/upnp.leases"
  for n in pc pc2 rt wan; do ip netns add ${P}$n && ip -n ${P}$n link set lo up || return 1; done
  ip -n ${P}rt link add lan0 type bridge && ip -n ${P}rt link set lan0 up || return 1
  local n i=0
  for n in pc pc2; do
    i=$((i + 1))
    ip link add ${P}l$i type veth peer name ${P}e$i || return 1
    ip link set ${P}l$i netns ${P}rt && ip -n ${P}rt link set ${P}l$i master lan0 up
    ip link set ${P}e$i netns ${P}$n && ip -n ${P}$n link set ${P}e$i name eth0
    ip -n ${P}$n addr add 192.168.77.$((9 + i))/24 dev eth0 && ip -n ${P}$n link set eth0 up
    ip -n ${P}$n route add default via 192.168.77.1
  done
  ip link add ${P}w0 type veth peer name ${P}w1 || return 1
  ip link set ${P}w0 netns ${P}rt && ip -n ${P}rt link set ${P}w0 name wan0
  ip link set ${P}w1 netns ${P}wan && ip -n ${P}wan link set ${P}w1 name eth0
  ip -n ${P}rt addr add 192.168.77.1/24 dev lan0
  ip -n ${P}rt addr add 11.0.0.2/24 dev wan0 && ip -n ${P}rt link set wan0 up
  ip -n ${P}wan addr add 11.0.0.1/24 dev eth0 && ip -n ${P}wan link set eth0 up
  if [ "$IPV6" = yes ]; then
    # Without duplicate address detection, so the addresses are usable at once.
    ip -n ${P}rt addr add fe80::1/64 dev lan0 nodad && ip -n ${P}rt addr add 2a02:77::1/64 dev lan0 nodad
    ip -n ${P}pc addr add 2a02:77::10/64 dev eth0 nodad
    ip -n ${P}pc2 addr add 2a02:77::11/64 dev eth0 nodad
    for n in pc pc2; do ip -n ${P}$n -6 route add default via fe80::1 dev eth0 || return 1; done
    ip -n ${P}rt addr add 2a02:11::2/64 dev wan0 nodad
    ip -n ${P}wan addr add 2a02:11::1/64 dev eth0 nodad
    ip -n ${P}rt -6 route add default via 2a02:11::1 || return 1
    ip netns exec ${P}rt sysctl -qw net.ipv6.conf.all.forwarding=1
  fi
  # The daemon takes the WAN interface from the default route.
  ip -n ${P}rt route add default via 11.0.0.1
  ip netns exec ${P}rt sysctl -qw net.ipv4.ip_forward=1
  # The tables and chains the nftables daemon expects by default.
  ip netns exec ${P}rt nft -f - <<'NFT' || return 1
table inet filter {
  chain forward {
    type filter hook forward priority 0; policy drop;
    ct state established,related accept
    iifname "lan0" accept
    jump miniupnpd
  }
  chain miniupnpd {
  }
  chain prerouting {
    type nat hook prerouting priority -100; policy accept;
    jump prerouting_miniupnpd
  }
  chain postrouting {
    type nat hook postrouting priority 100; policy accept;
    jump postrouting_miniupnpd
    oifname "wan0" masquerade
  }
  chain prerouting_miniupnpd {
  }
  chain postrouting_miniupnpd {
  }
}
NFT
  cat >"$DIR/miniupnpd.conf" <<CONF
ext_ifname=wan0
listening_ip=lan0
http_port=$HTTP_PORT
enable_upnp=$UPNP
enable_natpmp=$NATPMP
min_lifetime=$MIN_LIFETIME
$([ "$IPV6" = yes ] && printf 'ipv6_disable=no\next_ifname6=wan0' || echo ipv6_disable=yes)
secure_mode=yes
system_uptime=yes
notify_interval=60
lease_file=$DIR/upnp.leases
minissdpdsocket=$DIR/minissdpd.sock
uuid=3c1f6d2e-7a51-4b7e-9a0c-5d2f8e9b1a00
friendly_name=Test IGD
force_igd_desc_v1=$([ "$IGDV1" = 1 ] && echo yes || echo no)
allow 1024-65535 192.168.77.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
CONF
  # The daemon refuses to run with nothing to serve: that router is one without the daemon.
  if [ "$UPNP" = no ] && [ "$NATPMP" = no ]; then return 0; fi
  # -d keeps it in the foreground, logging to stderr; the pid file says when it is ready.
  setsid ip netns exec ${P}rt /usr/sbin/miniupnpd -d -f "$DIR/miniupnpd.conf" \
    -P "$DIR/miniupnpd.pid" </dev/null >"$DIR/miniupnpd.log" 2>&1 &
  for _ in $(seq 100); do [ -s "$DIR/miniupnpd.pid" ] && break; sleep 0.05; done
  [ -s "$DIR/miniupnpd.pid" ] || { cat "$DIR/miniupnpd.log"; return 1; }
  # Ready once its HTTP port answers, or its NAT-PMP/PCP port is bound.
  for _ in $(seq 100); do
    if [ "$UPNP" = yes ]; then
      ip netns exec ${P}pc bash -c "exec 3<>/dev/tcp/192.168.77.1/$HTTP_PORT" 2>/dev/null &&
        return 0
    else
      [ -n "$(ip netns exec ${P}rt ss -Huln sport = :5351)" ] && return 0
    fi
    sleep 0.05
  done
  return 1
}

# The router drops, without a word, PCP requests (version 2; "pcp") or everything to the
# NAT-PMP/PCP port ("all"), as a router behind a firewall might.
silence() {
  local match="udp dport 5351"
  [ "$1" = pcp ] && match="$match @th,64,8 2"
  ip netns exec ${P}rt nft -f - <<NFT
table inet silence {
  chain input {
    type filter hook input priority -10; policy accept;
    $match drop
  }
}
NFT
}

stop_daemon() {
  local pid
  pid=$(cat "$DIR/miniupnpd.pid" 2>/dev/null) || return 0
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null
  for _ in $(seq 60); do [ -e "/proc/$pid" ] || break; sleep 0.05; done
  rm -f "$DIR/miniupnpd.pid"
}

# The router still answers SSDP but silently drops every connection to its HTTP port.
block_http() {
  ip netns exec ${P}rt nft -f - <<NFT
table inet blackhole {
  chain input {
    type filter hook input priority -10; policy accept;
    tcp dport $HTTP_PORT drop
  }
}
NFT
}

down() {
  stop_daemon
  for n in pc pc2 rt wan; do ip netns del ${P}$n 2>/dev/null; done
  return 0
}

case "${1:-}" in
  up) up ;;
  down) down ;;
  stop-daemon) stop_daemon ;;
  block-http) block_http ;;
  silence) silence "$2" ;;
  rules) ip netns exec ${P}rt nft list chain inet filter miniupnpd >"$2" 2>&1 ;;
  run)
    ns=$2 out=$3
    shift 3
    ip netns exec ${P}$ns "$@" >"$out" 2>&1
    ;;
  *)
    sed -n '2,13p' "$0"
    exit 2
    ;;
esac
