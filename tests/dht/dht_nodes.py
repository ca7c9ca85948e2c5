#!/usr/bin/python3
"""Private mainline-DHT network of libtorrent nodes in one process, for the DHT tests.

Runs inside the network namespace that owns the node addresses:
    ip netns exec NS /usr/bin/python3 dht_nodes.py --ips 100.64.1.1-24 --dir DIR [--join A-B]
It writes DIR/ready once every node knows enough others, and answers one JSON line per request
on the UNIX socket DIR/ctl.sock (a file, reachable from any namespace):
    status | announces | get_peers HEX40 I | announce HEX40 I | timed_get_peers HEX40 I | quit
'announces' lists every announce_peer the nodes stored: [node_ip, info_hash, peer_ip, peer_port].
SIGTERM, SIGINT and 'quit' stop every session.

Things this handles that a naive set-up gets wrong:
- every node is told of every other: a lone bootstrap router never fills tables on a small net;
- nodes switch to BEP 42 ids once they learn their address, leaving stale ids in others'
  tables, so the DHT is restarted once after all ids are valid;
- libtorrent's per-address rate limit and the one-node-per-/24 rules are lifted;
- the default bootstrap host is cleared, so no node ever tries the internet.
"""
import argparse, json, os, select, signal, socket, struct, sys, time, warnings
import libtorrent as lt
warnings.simplefilter('ignore', DeprecationWarning)   # session.dht_state() is deprecated, works

ap = argparse.ArgumentParser()
ap.add_argument('--ips', required=True, help='A.B.C.X-Y and/or a comma list')
ap.add_argument('--join', default='', help='other nodes (same form) to introduce ours to')
ap.add_argument('--port', type=int, default=6881)
ap.add_argument('--dir', required=True)
ap.add_argument('--min-known', type=int, default=8)
ap.add_argument('--ready-timeout', type=float, default=120)
a = ap.parse_args()


def parse_ips(spec):
    out = []
    for part in filter(None, spec.split(',')):
        if '-' in part:
            base, hi = part.rsplit('-', 1)
            pre, lo = base.rsplit('.', 1)
            out += ['%s.%d' % (pre, i) for i in range(int(lo), int(hi) + 1)]
        else:
            out.append(part)
    return out


def crc32c(data):
    c = 0xFFFFFFFF
    for x in data:
        c ^= x
        for _ in range(8):
            c = (c >> 1) ^ 0x82F63B78 if c & 1 else c >> 1
    return c ^ 0xFFFFFFFF


def bep42_ok(ip, nid):
    v = struct.unpack('>I', socket.inet_aton(ip))[0] & 0x030f3fff | ((nid[19] & 7) << 29)
    crc = crc32c(struct.pack('>I', v))
    return nid[0] == crc >> 24 & 0xff and nid[1] == crc >> 16 & 0xff and \
        (nid[2] & 0xf8) == (crc >> 8 & 0xf8)


ips = parse_ips(a.ips)
others = parse_ips(a.join)
N = len(ips)
os.makedirs(a.dir, exist_ok=True)
try:
    os.unlink(os.path.join(a.dir, 'ready'))
except FileNotFoundError:
    pass

C = lt.alert.category_t
MASK = (C.dht_notification | C.dht_operation_notification | C.stats_notification
        | C.error_notification | C.status_notification)


def settings(ip):
    return {
        'listen_interfaces': '%s:%d' % (ip, a.port),
        'enable_dht': True,
        'enable_lsd': False, 'enable_upnp': False, 'enable_natpmp': False,
        'enable_ip_notifier': False,
        'dht_bootstrap_nodes': '',
        'dht_restrict_routing_ips': False,
        'dht_restrict_search_ips': False,
        'dht_prefer_verified_node_ids': False,
        'dht_block_ratelimit': 100000,
        'dht_upload_rate_limit': 1000000,
        'aio_threads': 1, 'hashing_threads': 1,
        'alert_mask': MASK,
        'alert_queue_size': 100000,
    }


sessions = [lt.session(settings(ip)) for ip in ips]
known = [0] * N
lookups = [[] for _ in range(N)]   # active lookup types from the last dht_stats_alert
counters = [{} for _ in range(N)]
stats_seq = [0] * N
announces = []
replies = {}   # (node index, info-hash text) -> [(time, peers)]


def pump(sleep=0.05):
    time.sleep(sleep)
    for i, s in enumerate(sessions):
        for al in s.pop_alerts():
            if isinstance(al, lt.dht_stats_alert):
                known[i] = sum(b['num_nodes'] for b in al.routing_table)
                lookups[i] = [r['type'] for r in al.active_requests]
                stats_seq[i] += 1
            elif isinstance(al, lt.session_stats_alert):
                counters[i] = dict(al.values)
            elif isinstance(al, lt.dht_get_peers_reply_alert):
                replies.setdefault((i, str(al.info_hash)), []).append(
                    (time.time(), [list(p) for p in al.peers()]))
            elif isinstance(al, lt.dht_announce_alert):
                announces.append([ips[i], str(al.info_hash), str(al.ip), al.port])


def introduce():
    for i, s in enumerate(sessions):
        for b in ips + others:
            if b != ips[i]:
                s.add_dht_node((b, a.port))


def node_id(s):
    return s.dht_state()[b'node-id'][0][:20]


introduce()
t1 = time.time()
while time.time() - t1 < 30:
    pump(0.1)
    if all(bep42_ok(ips[i], node_id(s)) for i, s in enumerate(sessions)):
        break
for s in sessions:
    s.apply_settings({'enable_dht': False})
pump(0.2)
for s in sessions:
    s.apply_settings({'enable_dht': True})
pump(0.3)
introduce()

want = min(N - 1 + len(others), a.min_known)
deadline = time.time() + a.ready_timeout
while True:
    for s in sessions:
        s.post_dht_stats()
    pump(0.1)
    if min(known) >= want or time.time() > deadline:
        break
print('ready: known nodes min/max %d/%d (want %d)' % (min(known), max(known), want), flush=True)
open(os.path.join(a.dir, 'ready'), 'w').write('%d\n' % min(known))


def sha1(hexs):
    return lt.sha1_hash(bytes.fromhex(hexs))


def get_peers(hexs, i, wait=10.0, quiet=1.0):
    """libtorrent posts one alert per reply with values and none at the end: stop `quiet` s
    after the first."""
    key = (i, str(sha1(hexs)))
    replies.pop(key, None)
    t = time.time()
    sessions[i].dht_get_peers(sha1(hexs))
    while time.time() - t < wait:
        pump(0.02)
        r = replies.get(key)
        if r and time.time() - r[0][0] > quiet:
            break
    peers = sorted({tuple(p) for _, ps in replies.get(key, []) for p in ps})
    return {'node': ips[i], 'peers': [list(p) for p in peers]}


def get_peers_out(i):
    sessions[i].post_session_stats()
    before = len(counters[i])
    for _ in range(100):
        pump(0.005)
        if counters[i] and len(counters[i]) >= before:
            break
    return counters[i].get('dht.dht_get_peers_out', 0)


def timed_get_peers(hexs, i, wait=10.0):
    """One get_peers lookup, timed: first values, and the end of the lookup as dht_stats shows it
    (the get_peers traversal leaves the node's active requests)."""
    key = (i, str(sha1(hexs)))
    replies.pop(key, None)
    counters[i] = {}
    sent_before = get_peers_out(i)
    t = time.time()
    sessions[i].dht_get_peers(sha1(hexs))
    seen = False
    done = None
    while time.time() - t < wait:
        seq = stats_seq[i]
        sessions[i].post_dht_stats()
        while stats_seq[i] == seq and time.time() - t < wait:
            pump(0.0002)
        active = 'get_peers' in lookups[i]
        seen = seen or active
        if seen and not active:
            done = time.time() - t
            break
    r = replies.get(key, [])
    counters[i] = {}
    return {'first_peer_ms': round((r[0][0] - t) * 1000, 2) if r else None,
            'done_ms': round(done * 1000, 2) if done is not None else None,
            'queries': get_peers_out(i) - sent_before,
            'peers': sorted({tuple(p) for _, ps in r for p in ps})}


def announce(hexs, i):
    # dht_announce is not callable from these bindings: a magnet-style torrent makes the node
    # run get_peers and announce_peer with its own port.
    atp = lt.add_torrent_params()
    atp.info_hashes = lt.info_hash_t(sha1(hexs))
    atp.save_path = os.path.join(a.dir, 'dl%d' % i)
    atp.flags = lt.torrent_flags.upload_mode
    sessions[i].add_torrent(atp)
    return {'node': ips[i], 'port': a.port}


stop = False


def on_signal(*_):
    global stop
    stop = True


signal.signal(signal.SIGTERM, on_signal)
signal.signal(signal.SIGINT, on_signal)
path = os.path.join(a.dir, 'ctl.sock')
try:
    os.unlink(path)
except FileNotFoundError:
    pass
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(4)
while not stop:
    try:
        ready, _, _ = select.select([server], [], [], 0.2)
    except InterruptedError:
        continue
    pump(0)
    if not ready:
        continue
    c, _ = server.accept()
    with c:
        line = c.makefile().readline().split()
        try:
            index = int(line[2]) if len(line) > 2 else N - 1
            if not line:
                out = {'error': 'empty'}
            elif line[0] == 'status':
                for s in sessions:
                    s.post_dht_stats()
                pump(0.1)
                out = {'n': N, 'known': known}
            elif line[0] == 'announces':
                pump(0)
                out = {'announces': announces}
            elif line[0] == 'get_peers':
                out = get_peers(line[1], index)
            elif line[0] == 'timed_get_peers':
                out = timed_get_peers(line[1], index)
            elif line[0] == 'announce':
                out = announce(line[1], index)
            elif line[0] == 'quit':
                out = {'bye': True}
                stop = True
            else:
                out = {'error': 'unknown command'}
        except Exception as e:
            out = {'error': repr(e)}
        c.sendall((json.dumps(out) + '\n').encode())
for s in sessions:
    s.pause()
del sessions[:]
os.unlink(path)
