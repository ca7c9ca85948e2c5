#!/usr/bin/python3
"""Announces one TCP port under an info-hash from a chosen local address, as a plain BEP 5
client: an iterative get_peers from one node, then announce_peer to the 8 closest that gave
tokens. Prints the number of acknowledgements.
usage: dht_announce.py LOCAL_IP NODE_IP:PORT INFOHASH_HEX PORT
"""
import os, socket, struct, sys, time


def benc(v):
    if isinstance(v, int):
        return b'i%de' % v
    if isinstance(v, str):
        v = v.encode()
    if isinstance(v, bytes):
        return b'%d:%s' % (len(v), v)
    if isinstance(v, dict):
        return b'd' + b''.join(benc(k) + benc(v[k]) for k in sorted(v)) + b'e'
    raise TypeError(v)


def bdec(b, i=0):
    c = b[i:i + 1]
    if c == b'i':
        j = b.index(b'e', i)
        return int(b[i + 1:j]), j + 1
    if c in (b'l', b'd'):
        i += 1
        items = []
        while b[i:i + 1] != b'e':
            v, i = bdec(b, i)
            items.append(v)
        if c == b'l':
            return items, i + 1
        return dict(zip(items[::2], items[1::2])), i + 1
    j = b.index(b':', i)
    n = int(b[i:j])
    return b[j + 1:j + 1 + n], j + 1 + n


local_ip, node, ih_hex, port = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
host, node_port = node.rsplit(':', 1)
ih = bytes.fromhex(ih_hex)
my_id = os.urandom(20)
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.bind((local_ip, 0))
tid = 0


def query(addr, q, args, timeout=1.0):
    global tid
    tid += 1
    t = struct.pack('>H', tid)
    sock.sendto(benc({'t': t, 'y': 'q', 'q': q, 'a': dict(args, id=my_id)}), addr)
    end = time.time() + timeout
    while time.time() < end:
        sock.settimeout(max(0.01, end - time.time()))
        try:
            data, _ = sock.recvfrom(65536)
        except socket.timeout:
            break
        m, _ = bdec(data)
        if m.get(b't') == t:
            return m
    return None


def distance(nid):
    return int.from_bytes(bytes(x ^ y for x, y in zip(nid, ih)), 'big')


candidates = {}   # id -> address
tokens = {}       # id -> (address, token)
asked = set()
todo = [(None, (host, int(node_port)))]
while todo:
    for _, addr in todo:
        asked.add(addr)
        m = query(addr, 'get_peers', {'info_hash': ih})
        r = m.get(b'r', {}) if m else {}
        if b'id' in r and r.get(b'token'):
            tokens[r[b'id']] = (addr, r[b'token'])
        nodes = r.get(b'nodes', b'')
        for i in range(0, len(nodes) - 25, 26):
            candidates.setdefault(nodes[i:i + 20], (socket.inet_ntoa(nodes[i + 20:i + 24]),
                                                    struct.unpack('>H', nodes[i + 24:i + 26])[0]))
    best = sorted(candidates.items(), key=lambda kv: distance(kv[0]))[:8]
    todo = [(nid, addr) for nid, addr in best if addr not in asked]
acks = 0
for nid in sorted(tokens, key=distance)[:8]:
    addr, token = tokens[nid]
    m = query(addr, 'announce_peer', {'info_hash': ih, 'port': port, 'token': token,
                                      'implied_port': 0})
    acks += bool(m and m.get(b'y') == b'r')
print('acknowledged %d' % acks, flush=True)
sys.exit(0 if acks else 1)
